# bench/makelog.sh, sourced by the benchmark scripts from the top of the
# project with n set: makes bench/data/access-$n.log once with the shared
# log generator (beside the project, or GENLOG) and sets log to its path.
data=bench/data
mkdir -p "$data"
log=$PWD/$data/access-$n.log
if [ ! -f "$log" ]; then
  gen=../shared/bench/genlog.py
  [ -f "$gen" ] || gen=${GENLOG:-/work/shared/bench/genlog.py}
  python3 "$gen" "$n" > "$log.tmp"
  mv "$log.tmp" "$log"
fi
