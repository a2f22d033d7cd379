#!/bin/sh
# bench/hotpath.sh: time the whole reading and counting path on a generated
# combined log: tallix with a text report's counters (OUTPUT ASCII) and
# with the cache file's (OUTPUT NONE and CACHEOUTFILE), against webalizer
# on the same file in the same hyperfine run; reports seconds, lines per
# second, peak memory and the ratio to webalizer.
#   bench/hotpath.sh [LINES]
# TALLIX=path picks another binary (default build/tallix, built here).
set -eu
cd "$(dirname "$0")/.."
n=${1:-1000000}
. bench/makelog.sh
if [ -z "${TALLIX:-}" ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
  cmake --build build -j8 --target tallix langfiles >/dev/null
  TALLIX=build/tallix
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=$work/cache.out
wdir=$work/webalizer
mkdir -p "$wdir"

report="$TALLIX -G '+COUTPUT ASCII' $log"
tocache="$TALLIX -G '+COUTPUT NONE' '+CCACHEOUTFILE $cache' $log"
webal="webalizer -Q -p -o $wdir $log"
# The cache file is created exclusively and webalizer keeps incremental
# state in its directory: both are cleared before every run.
hyperfine -w 1 -r "${RUNS:-5}" --export-json "$work/hf.json" \
  --prepare "rm -rf $cache $wdir/*" \
  -n report "$report" -n cache "$tocache" -n webalizer "$webal" >&2

peak() {
  rm -rf "$cache" "$wdir"/*
  /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
lines=$(wc -l < "$log")
python3 - "$work/hf.json" "$lines" "$(peak "$report")" "$(peak "$tocache")" "$(peak "$webal")" <<'EOF'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
lines = int(sys.argv[2])
peaks = dict(zip(["report", "cache", "webalizer"], sys.argv[3:6]))
web = res["webalizer"]["mean"]
print("%d lines" % lines)
for name in ["report", "cache", "webalizer"]:
    r = res[name]
    print("%-10s %7.3f s +- %.3f  %10.0f lines/s  peak %7.1f MB  webalizer/this %5.2f" %
          (name, r["mean"], r["stddev"], lines / r["mean"], int(peaks[name]) / 1024.0,
           web / r["mean"]))
EOF
