#!/usr/bin/env bash
# Installs what is missing, builds the optimised build and starts Kiv with
# the given files and folders. KIV_JOBS limits the parallel build jobs
# (default: every core).
set -euo pipefail
# The paths are taken relative to the caller's folder, before the build
# moves to the repository.
paths=()
for p in "$@"; do paths+=("$(realpath -m -- "$p")"); done
cd "$(dirname "$0")"
root=$PWD

bash scripts/deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${KIV_JOBS:-$(nproc)}"

program="$build/bin/kiv"
if [[ ! -x "$program" ]]; then
  echo "Kiv's window is not built yet: this build holds the core engine and its benchmarks ($build/bin)."
  echo "Run ./test.sh to build and run the tests."
  exit 0
fi
exec "$program" "${paths[@]}"
