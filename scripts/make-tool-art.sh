#!/usr/bin/env bash
# Redraws the tool illustration sheets into resources/toolart/ with the generator in
# tools/toolart. The sheets are checked in; run this after changing the generator.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build-tools -G Ninja -DTOLVANE_BUILD_TOOLS=ON -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tools --target tolvane_toolart -j "$(nproc)"
QT_QPA_PLATFORM=offscreen build-tools/tools/toolart/tolvane_toolart resources/toolart
