#!/usr/bin/env bash
# Capture speed and memory: a whole level 5 (about fifteen minutes of play,
# the archer walking and shooting all the way) rendered headless to a video,
# to its sound alone, and verified from its recording. Prints the speed
# against real time, peak memory and file sizes.
# usage: bench/capture.sh [BINARY] [OUT.mp4]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${2:-$work/level5.mp4}
out=$(realpath -m "$out")
{
  printf 'until getch\ntap enter\n'
  for name in ANN BEN CID DOT; do
    printf 'until getch\ntap space\nuntil play\nwait 5\ntap equals\nuntil getch\ntype %s\ntap enter\n' "$name"
  done
  printf 'until getch\ntap space\nuntil play\n'
  # 120 retraces a round: 560 rounds outlast the level's clock.
  for ((i = 0; i < 560; i++)); do
    printf 'down left\nwait 30\nup left\ntap space\nwait 29\ndown right\nwait 30\nup right\ntap space\nwait 28\n'
  done
} > "$work/script"
cd "$work"
run() {  # label, then the game's arguments
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$bin" --headless --input "$work/script" --trace "$work/trace" "$@" \
    >/dev/null 2>"$work/err" || true
  end=$(date +%s.%N)
  local played
  played=$(tail -1 "$work/trace" | sed 's/.*"retrace":\([0-9]*\).*/\1/')
  awk -v l="$label" -v s="$start" -v e="$end" -v n="$played" -v rss="$(tail -1 "$work/rss")" 'BEGIN {
    t = e - s; g = n * 14368000000 / 1007 / 1e9
    printf "%-26s %7.1f s of play in %6.2f s = %6.1f x real time; peak memory %6.1f MB\n", l, g, t, g / t, rss / 1024 }'
}
run "headless, no capture" --record "$work/rec.txt"
run "sound alone (WAV)" --wav "$work/level5.wav"
run "video (H.264 + AAC, MP4)" --capture "$out"
# The encoders at once: each about 50 MB; the default is bounded by the cores and the memory.
for n in 1 2 4; do
  run "video, $n encoder(s)" --capture "$work/n$n.mp4" --capture-encoders "$n"
done
printf '%-26s %s\n' "files:" "$(du -h "$out" | cut -f1) video, $(du -h "$work/level5.wav" | cut -f1) WAV"
ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets,r_frame_rate,width,height \
  -of csv=p=0 "$out" | sed 's/^/video stream (width,height,rate,frames): /'
start=$(date +%s.%N)
"$bin" --headless --verify "$work/rec.txt" 2>&1 | sed 's/^/verify: /'
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "verify took %.2f s\n", e - s }'
