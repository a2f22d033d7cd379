#!/bin/sh
# bench/cache.sh: time the whole reading path: tallix -G with OUTPUT NONE
# writing a cache file from a generated log of 1,000,000 lines, beside
# webalizer on the same file in the same hyperfine run; report lines per
# second, peak memory and the ratio of the two times.
#   bench/cache.sh [LINES]     (RUNS=n sets the runs of each, 5 by default)
set -eu
cd "$(dirname "$0")/.."
n=${1:-1000000}
. bench/makelog.sh

cmake -S . -B bench/build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build bench/build -j8 --target tallix >/dev/null
prog=$PWD/bench/build/tallix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out.cache

lines=$(wc -l < "$log")
echo "log: $log, $lines lines, $(du -h "$log" | cut -f1)"
hyperfine -w 1 -r ${RUNS:-5} -N --export-json "$work/hf.json" \
  --prepare "rm -f $out" -n tallix "$prog -G -COUTPUT\ NONE -CCACHEOUTFILE\ $out $log" \
  --prepare "sh -c 'rm -rf $work/web && mkdir $work/web'" -n webalizer "webalizer -Q -p -o $work/web $log"
rm -f "$out"
peak=$(/usr/bin/time -v "$prog" -G "-COUTPUT NONE" "-CCACHEOUTFILE $out" "$log" 2>&1 >/dev/null |
       sed -n 's/.*Maximum resident set size (kbytes): //p')
echo "cache file: $(wc -l < "$out") lines, $(du -h "$out" | cut -f1)"
python3 - "$work/hf.json" "$lines" "$peak" <<'EOF'
import json, sys
res = {x['command']: x for x in json.load(open(sys.argv[1]))['results']}
lines, peak = int(sys.argv[2]), int(sys.argv[3])
t, w = res['tallix']['mean'], res['webalizer']['mean']
print('tallix     %7.3f s  %12.0f lines/s  peak %d kB' % (t, lines / t, peak))
print('webalizer  %7.3f s  %12.0f lines/s' % (w, lines / w))
print('ratio webalizer/tallix: %.1f' % (w / t))
# On a shared machine other loads stretch single runs; the fastest run of
# each is the least disturbed measure of the two programs' own speed.
tb, wb = min(res['tallix']['times']), min(res['webalizer']['times'])
print('fastest runs: tallix %.3f s, webalizer %.3f s, ratio %.1f' % (tb, wb, wb / tb))
EOF
