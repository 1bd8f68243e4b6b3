#!/usr/bin/env bash
# Redraws the tool illustration sheets into resources/toolart/ with the generator in
# tools/toolart. The sheets are checked in; run this after changing the generator.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DTOLVANE_BUILD_TOOLS=ON >/dev/null
cmake --build build --target tolvane_toolart -j "$(nproc)"
QT_QPA_PLATFORM=offscreen build/tools/toolart/tolvane_toolart resources/toolart
