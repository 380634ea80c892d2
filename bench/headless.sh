#!/usr/bin/env bash
# Headless speed and memory: plays a long scripted level 1 (the archer moving
# and shooting all the way) and prints retraces per second and peak memory.
# usage: bench/headless.sh [BINARY] [RETRACES]
set -euo pipefail
bin=${1:-build/release/soruk}
retraces=${2:-300000}
bin=$(realpath "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n'
  # Each round: walk, shoot, walk back; 120 retraces.
  rounds=$(( retraces / 120 ))
  for ((i = 0; i < rounds; i++)); do
    printf 'down left\nwait 30\nup left\ntap space\nwait 29\ndown right\nwait 30\nup right\ntap space\nwait 28\n'
  done
  printf 'tap esc\n'
} > "$work/script"
cd "$work"
start=$(date +%s.%N)
/usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless --input "$work/script" --max-retraces 100000000 >/dev/null || true
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$retraces" -v rss="$(cat "$work/rss")" 'BEGIN {
  t = e - s
  printf "headless: %d retraces in %.3f s = %.0f retraces/s (%.0f x real time); peak memory %.1f MB\n",
         n, t, n / t, n / t / 70.086, rss / 1024 }'

# A long script of ordinary lines: what it costs to hold (35 MB of waits and keys).
{
  printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n'
  awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "down left\nwait 1\nup left\nwait 1\n" }'
  printf 'tap esc\n'
} > "$work/long"
/usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless --input "$work/long" --max-retraces 100000000 >/dev/null || true
awk -v size="$(stat -c %s "$work/long")" -v rss="$(cat "$work/rss")" 'BEGIN {
  printf "headless: a script of %.1f MB holds %.1f MB at peak\n", size / 1e6, rss / 1024 }'
