#!/usr/bin/env bash
# What the checks cost: one long recording (level 1 walked and shot for
# RETRACES retraces, a check every 70) replayed headless and verified by this
# build and by an older one, in turns, in one run, so that both see the same
# machine. Prints each build's best and median of ROUNDS runs and the ratio,
# then this build's peak memory and start-up headless without a capture.
# usage: bench/checks.sh BINARY BASELINE_BINARY [RETRACES] [ROUNDS]
set -euo pipefail
bin=$(realpath "${1:?usage: bench/checks.sh BINARY BASELINE_BINARY [RETRACES] [ROUNDS]}")
base=$(realpath "${2:?usage: bench/checks.sh BINARY BASELINE_BINARY [RETRACES] [ROUNDS]}")
retraces=${3:-240000}
rounds=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work
if [ $((retraces / 600)) -gt 499 ]; then
  echo "at most 299400 retraces: level 1 has 500 arrows" >&2
  exit 2
fi
intro='until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n'
{
  printf "$intro"
  for ((i = 0; i < retraces / 600; i++)); do
    printf 'down left\nwait 149\nup left\ntap space\nwait 150\ndown right\nwait 149\nup right\nwait 150\n'
  done
  printf 'tap esc\n'
} > long.script
printf "$intro" > short.script
"$base" --headless --input long.script --record rec.txt >/dev/null 2>&1 || true
"$bin" --headless --input long.script --record rec-new.txt >/dev/null 2>&1 || true
cmp -s rec.txt rec-new.txt && same=yes || same=NO
checks=$(grep -c '^check ' rec.txt || true)
printf 'recording: %d retraces, %d checks; both builds record it byte for byte alike: %s\n' \
  "$(awk '$1 == "check" { n = $2 } END { print n }' rec.txt)" "$checks" "$same"

# Seconds of wall time of one run and its peak kilobytes; a run that ends
# other than with the status given first is told.
run() {
  local want=$1 start end rc=0
  shift
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o rss "$@" >/dev/null 2>err || rc=$?
  end=$(date +%s.%N)
  if [ "$rc" -ne "$want" ]; then
    echo "failed ($rc): $*" >&2
    cat err >&2
  fi
  awk -v s="$start" -v e="$end" -v m="$(tail -1 rss)" 'BEGIN { printf "%.4f %d\n", e - s, m }'
}

# The builds take turns, so that a busy moment of the machine falls on both.
: > times
for ((r = 0; r < rounds; r++)); do
  for who in base new; do
    [ $who = base ] && game=$base || game=$bin
    rm -f soruk-scores.txt replays -r 2>/dev/null || true
    read -r t m < <(run 0 "$game" --headless --input rec.txt --max-retraces 100000000)
    echo "$who replay $t $m" >> times
    read -r t m < <(run 0 "$game" --headless --verify rec.txt)
    echo "$who verify $t $m" >> times
  done
done
"$bin" --headless --verify rec.txt 2>&1 | sed 's/^/this build: /'
"$base" --headless --verify rec.txt 2>&1 | sed 's/^/older build: /'

printf '\n%-22s %10s %10s %10s %10s %8s %8s\n' "" "older best" "older med" "this best" "this med" "best" "median"
for what in replay verify; do
  awk -v w="$what" -v rounds="$rounds" '
    function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    $2 == w && $1 == "base" { b[++nb] = $3 }
    $2 == w && $1 == "new" { n[++nn] = $3 }
    END {
      sort(b, nb); sort(n, nn)
      bm = b[int((nb + 1) / 2)]; nm = n[int((nn + 1) / 2)]
      label = (w == "replay" ? "headless replay (s)" : "--verify (s)")
      printf "%-22s %10.3f %10.3f %10.3f %10.3f %7.3fx %7.3fx\n", label, b[1], bm, n[1], nm, n[1] / b[1], nm / bm
    }' times
done
awk '$1 == "new" { if ($4 > m) m = $4 } $1 == "base" { if ($4 > o) o = $4 }
  END { printf "peak memory of the long replay: this build %.1f MB, older build %.1f MB\n", m / 1024, o / 1024 }' times

# Start-up: power-on to the first retrace, the best of ten.
best=
for ((i = 0; i < 10; i++)); do
  read -r t m < <(run 5 "$bin" --headless --input short.script --max-retraces 1)
  best=$(awk -v t="$t" -v b="${best:-1e9}" 'BEGIN { print (t < b ? t : b) }')
done
awk -v t="$best" -v m="$m" 'BEGIN { printf "this build headless: start-up %.1f ms (best of ten), %.1f MB peak\n", t * 1000, m / 1024 }'
