#!/bin/sh
# example.sh: installs what is missing, builds, and runs tallix on the
# sample log examples/access.log: every request is counted and the counts
# are written as a cache file, build/example-cache.txt, with the per-file
# statistics on standard error.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
out="$PWD/build/example-cache.txt"
rm -f "$out"  # a cache file is never overwritten
./build/tallix -G "+COUTPUT NONE" "+CCACHEOUTFILE $out" +VFS examples/access.log
echo "example: tallix counted examples/access.log; the counts are in build/example-cache.txt"
