#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize and
# runs them; any report fails the test that caused it. Leak reports are off: Qt's and fontconfig's
# caches that live until exit would drown the real ones.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_BUILD_TESTS=ON \
  -DTOLVANE_BUILD_BENCH=OFF -DTOLVANE_SANITIZE=address,undefined "$@" >/dev/null
cmake --build build-sanitize -j "${JOBS:-$(nproc)}"
cd build-sanitize
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest -j "${JOBS:-$(nproc)}" --output-on-failure --timeout 900
