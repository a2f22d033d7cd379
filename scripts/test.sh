#!/bin/sh
# test.sh: installs what is missing, builds, and runs every test twice:
# in build/ (the normal build) and in build-sanitize/ (AddressSanitizer and
# UndefinedBehaviorSanitizer). Exits non-zero if anything fails.
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-8}
scripts/build.sh
echo "== tests (build/)"
(cd build && ctest -j"$JOBS" --output-on-failure)

echo "== tests with AddressSanitizer and UBSan (build-sanitize/)"
[ -f build-sanitize/CMakeCache.txt ] ||
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTALLIX_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$JOBS" >/dev/null
# Pools and settings live until exit by design, so leak reports are noise.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j"$JOBS" --output-on-failure)
echo "== all tests passed"
