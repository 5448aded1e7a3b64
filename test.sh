#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test and each benchmark once on
# small input. Extra arguments go to ctest, e.g. ./test.sh -R PieceTable;
# KIV_JOBS limits the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

bash scripts/deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=${KIV_JOBS:-$(nproc)}
build=build/test
# The core areas and the application library are shared libraries here,
# written once instead of into each of the many test programs. Line tables
# are all a sanitizer report needs (-g1: functions, files and lines), and
# compressed they take a fraction of full debug information.
compressed_debug=-Wl,--compress-debug-sections=zlib
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_EXE_LINKER_FLAGS="$compressed_debug" -DCMAKE_MODULE_LINKER_FLAGS="$compressed_debug" \
  -DCMAKE_SHARED_LINKER_FLAGS="$compressed_debug" \
  -DKIV_SANITIZE=ON -DKIV_SHARED_LIBS=ON >/dev/null
cmake --build "$build" -j "$jobs"

export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error "$@"

shot="$build/screenshots/main-window.png"
if [[ -f "$shot" ]]; then echo "Main window screenshot: $root/$shot"; fi
