#!/bin/sh
# bench/cache.sh: time the whole reading path: tallix -G with OUTPUT NONE
# writing a cache file from a generated log of 1,000,000 lines, beside
# webalizer on the same file in the same hyperfine runs; report lines per
# second, peak memory and the ratio of the two times. tallix is timed twice:
# as it runs (reading and counting side by side on two processors) and held
# to one processor with taskset, for the speed of one core.
#   bench/cache.sh [LINES]     (ROUNDS=n rounds of RUNS=m runs of each, 3 and 5 by default)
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
# The two programs' runs come in rounds, each a hyperfine run of both, so
# that a change in the machine's load between the first program's runs and
# the second's weighs on the ratio of no more than one round.
rounds=${ROUNDS:-3}
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')  # the first processor this may use
for r in $(seq "$rounds"); do
  hyperfine -w 1 -r ${RUNS:-5} -N --export-json "$work/hf$r.json" --style basic \
    --prepare "rm -f $out" -n tallix "$prog -G -COUTPUT\ NONE -CCACHEOUTFILE\ $out $log" \
    --prepare "rm -f $out" -n tallix1 "taskset -c $cpu $prog -G -COUTPUT\ NONE -CCACHEOUTFILE\ $out $log" \
    --prepare "sh -c 'rm -rf $work/web && mkdir $work/web'" -n webalizer "webalizer -Q -p -o $work/web $log" \
    >/dev/null
done
rm -f "$out"
peak=$(/usr/bin/time -v "$prog" -G "-COUTPUT NONE" "-CCACHEOUTFILE $out" "$log" 2>&1 >/dev/null |
       sed -n 's/.*Maximum resident set size (kbytes): //p')
echo "cache file: $(wc -l < "$out") lines, $(du -h "$out" | cut -f1)"
python3 - "$work" "$rounds" "$lines" "$peak" <<'PY'
import json, statistics, sys
work, rounds, lines, peak = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
times = {'tallix': [], 'tallix1': [], 'webalizer': []}
for r in range(1, rounds + 1):
    res = {x['command']: x['times'] for x in json.load(open('%s/hf%d.json' % (work, r)))['results']}
    print('round %d: tallix mean %.3f s, webalizer mean %.3f s, ratio %.1f' % (
        r, statistics.mean(res['tallix']), statistics.mean(res['webalizer']),
        statistics.mean(res['webalizer']) / statistics.mean(res['tallix'])))
    for k in times:
        times[k] += res[k]
t, w = statistics.mean(times['tallix']), statistics.mean(times['webalizer'])
t1 = statistics.mean(times['tallix1'])
print('tallix     %7.3f s  %12.0f lines/s  peak %d kB' % (t, lines / t, peak))
print('tallix, one processor %7.3f s  %12.0f lines/s  ratio %.1f' % (t1, lines / t1, w / t1))
print('webalizer  %7.3f s  %12.0f lines/s' % (w, lines / w))
print('ratio webalizer/tallix: %.1f' % (w / t))
tm, wm = statistics.median(times['tallix']), statistics.median(times['webalizer'])
print('medians: tallix %.3f s, webalizer %.3f s, ratio %.1f' % (tm, wm, wm / tm))
# On a shared machine other loads stretch single runs; the fastest run of
# each is the least disturbed measure of the two programs' own speed.
tb, wb = min(times['tallix']), min(times['webalizer'])
print('fastest runs: tallix %.3f s, webalizer %.3f s, ratio %.1f' % (tb, wb, wb / tb))
PY
