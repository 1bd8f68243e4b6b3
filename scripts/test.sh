#!/usr/bin/env bash
# Installs what Tolvane and its tests need, checks the layout of the C++ files, builds it with its
# tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/install-test-deps.sh
./scripts/check-format.sh
./scripts/build.sh -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_BENCH=ON
cd build
QT_QPA_PLATFORM=offscreen ctest -j "$(nproc)" --output-on-failure --timeout 300
