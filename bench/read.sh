#!/bin/sh
# bench/read.sh: time the logfile reader alone (COMBINED format, nothing
# analysed) on a generated log of 1,000,000 lines, plain and gzipped, and
# report lines per second and peak memory.
#   bench/read.sh [LINES]
set -eu
cd "$(dirname "$0")/.."
n=${1:-1000000}
. bench/makelog.sh
[ -f "$log.gz" ] && [ "$log.gz" -nt "$log" ] || gzip -c "$log" > "$log.gz"

cmake -S . -B bench/build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build bench/build -j8 --target tallixcore >/dev/null
g++ -std=c++20 -O2 -I. bench/readlog.cpp bench/build/libtallixcore.a \
  $(pkg-config --libs minizip libpcre2-8 gdlib) -lz -lbz2 -lm -o bench/build/readlog

lines=$(wc -l < "$log")
echo "log: $log, $lines lines, $(du -h "$log" | cut -f1) plain, $(du -h "$log.gz" | cut -f1) gzipped"
bench/build/readlog COMBINED "$log"
for f in "$log" "$log.gz"; do
  hyperfine -w 1 -r 5 -N --export-json bench/build/hf.json "bench/build/readlog COMBINED $f" >/dev/null
  mean=$(python3 -c "import json;print(json.load(open('bench/build/hf.json'))['results'][0]['mean'])")
  peak=$(/usr/bin/time -v bench/build/readlog COMBINED "$f" 2>&1 >/dev/null |
         sed -n 's/.*Maximum resident set size (kbytes): //p')
  python3 -c "print('%-40s %7.3f s  %12.0f lines/s  peak %s kB' % ('$f', $mean, $lines / $mean, '$peak'))"
done
