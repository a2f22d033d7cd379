#!/bin/sh
# fuzz/run.sh: build the fuzz targets (fuzz/*_fuzz.cpp) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and run one
# for a bounded time. Not part of CI.
#   fuzz/run.sh TARGET [SECONDS]     e.g. fuzz/run.sh reader 600
# Crashes are written to fuzz/out/TARGET/; the corpus grows in
# fuzz/corpus/TARGET/ (seeded from fuzz/seeds/TARGET/ when present).
set -eu
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET [SECONDS]}
secs=${2:-60}
out=fuzz/out/$target
mkdir -p "$out" fuzz/corpus/"$target" fuzz/build
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. $(pkg-config --cflags minizip libpcre2-8 gdlib)"
libs="$(pkg-config --libs minizip libpcre2-8 gdlib) -lz -lbz2 -lm"
objs=""
for src in driver/*.cpp config/*.cpp input/*.cpp analysis/*.cpp cache/*.cpp reports/*.cpp \
           output/*.cpp charts/*.cpp settingsreport/*.cpp; do
  [ -f "$src" ] || continue
  [ "$src" = driver/main.cpp ] && continue
  obj=fuzz/build/$(echo "$src" | tr / _).o
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ $flags -fsanitize=fuzzer-no-link -c "$src" -o "$obj" 2>/dev/null ||
      clang++ $(echo "$flags" | sed 's/-fsanitize=fuzzer,/-fsanitize=/') -c "$src" -o "$obj"
  fi
  objs="$objs $obj"
done
clang++ $flags fuzz/"$target"_fuzz.cpp $objs $libs -o fuzz/build/"$target"_fuzz
seeds=""
[ -d fuzz/seeds/"$target" ] && seeds=fuzz/seeds/"$target"
ASAN_OPTIONS=detect_leaks=0 exec fuzz/build/"$target"_fuzz -max_total_time="$secs" -max_len=100000 -rss_limit_mb=2048 -detect_leaks=0 -len_control=20 \
  -artifact_prefix="$out"/ fuzz/corpus/"$target" $seeds
