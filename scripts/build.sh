#!/bin/sh
# build.sh: installs what is missing and builds the program in build/
# (incrementally). Used by the other scripts.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
JOBS=${JOBS:-8}
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS" >/dev/null
