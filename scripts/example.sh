#!/bin/sh
# example.sh: installs what is missing, builds, and runs tallix on the
# sample log examples/access.log, writing the report to standard output
# (redirected here to build/example-report.html).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
./build/tallix examples/access.log > build/example-report.html
echo "example: tallix ran on examples/access.log; output in build/example-report.html"
