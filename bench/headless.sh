#!/usr/bin/env bash
# Headless speed and memory on one long level: level 1 played for RETRACES
# retraces, the archer walking left and right all the way and shooting once a
# round of 600 retraces, so that its 500 arrows last the whole run. Prints
# retraces per second without the start-up (measured apart) and peak memory
# without the parsed script's own share (measured apart).
# usage: bench/headless.sh [BINARY] [RETRACES]
set -euo pipefail
bin=${1:-build/release/soruk}
retraces=${2:-240000}
bin=$(realpath "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=$(( retraces / 600 ))
if [ "$rounds" -gt 499 ]; then
  echo "at most 299400 retraces: level 1 has 500 arrows" >&2
  exit 2
fi
intro='until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n'
{
  printf "$intro"
  for ((i = 0; i < rounds; i++)); do
    printf 'down left\nwait 149\nup left\ntap space\nwait 150\ndown right\nwait 149\nup right\nwait 150\n'
  done
  printf 'tap esc\n'
} > "$work/long.script"
printf "$intro" > "$work/short.script"
cd "$work"

# Seconds of wall time and peak kilobytes of one run.
run() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }') $(cat "$work/rss")"
}

# Start-up: to the first retrace. The script's share: the long script parsed,
# less the short one, both stopped at the first retrace.
read -r startup startRss < <(run --input long.script --max-retraces 1)
read -r _ shortRss < <(run --input short.script --max-retraces 1)
read -r wall peak < <(run --input long.script --max-retraces 100000000)
"$bin" --headless --input long.script --trace trace.jsonl >/dev/null 2>&1 || true
played=$(tail -n 1 trace.jsonl | sed 's/.*"retrace":\([0-9]*\).*/\1/')
frames=$(wc -l < trace.jsonl)
awk -v t="$wall" -v s="$startup" -v n="$played" -v f="$frames" -v peak="$peak" -v long="$startRss" -v short="$shortRss" 'BEGIN {
  share = long - short
  printf "headless, one level of %d frames (%d retraces): %.3f s, start-up %.1f ms apart: %.0f retraces/s (%.0f x real time)\n",
         f, n, t, s * 1000, n / (t - s), n / (t - s) / 70.086
  printf "peak memory %.1f MB, of which the parsed script %.1f MB: %.1f MB without it\n",
         peak / 1024, share / 1024, (peak - share) / 1024 }'

# A long script of ordinary lines: what it costs to hold (35 MB of waits and keys).
{
  printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n'
  awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "down left\nwait 1\nup left\nwait 1\n" }'
  printf 'tap esc\n'
} > "$work/long"
/usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless --input "$work/long" --max-retraces 100000000 >/dev/null || true
awk -v size="$(stat -c %s "$work/long")" -v rss="$(cat "$work/rss")" 'BEGIN {
  printf "headless: a script of %.1f MB holds %.1f MB at peak\n", size / 1e6, rss / 1024 }'
