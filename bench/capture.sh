#!/usr/bin/env bash
# Capture speed, memory, size and quality: a three-minute replay (four levels
# won with the testers' key and their names entered, then level 5 walked and
# shot, with the fades between) made into a 960 x 600 video, with each setting
# the default was chosen from. SSIM is against the replay's own frames, kept
# losslessly. Prints one table: encoders, settings, x real time, peak memory,
# size and SSIM; a second binary (today's build) adds its default, on all
# cores and on four, in the same run. Then the sound's loss by each AAC coder.
# usage: bench/capture.sh [BINARY] [BASELINE_BINARY]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
base=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
retraces=12600  # 179.8 s of play
{
  printf 'until getch\ntap enter\n'
  for name in ANN BEN CID DOT; do
    printf 'until getch\ntap space\nuntil play\nwait 5\ntap equals\nuntil getch\ntype %s\ntap enter\n' "$name"
  done
  printf 'until getch\ntap space\nuntil play\n'
  for ((i = 0; i < 120; i++)); do
    printf 'down left\nwait 30\nup left\ntap space\nwait 29\ndown right\nwait 30\nup right\ntap space\nwait 28\n'
  done
} > "$work/script"
cd "$work"
export HOME=$work
machine() {
  printf '%s: %s cores for this process, %s MB available, load average %s\n' "$1" "$(nproc)" \
    "$(awk '/MemAvailable/ { print int($2 / 1024) }' /proc/meminfo)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
machine "machine at the start"
"$bin" --headless --input script --record rec.txt --max-retraces $((retraces + 10)) 2>/dev/null || true
# The frames as the encoders are given them.
SORUK_CAPTURE_X264=qp=0 "$bin" --headless --input rec.txt --max-retraces $retraces --capture ref.mkv \
  --capture-encoders 4 2>/dev/null || true

# Frame by frame in decoding order: paired by their timestamps, the filter
# put some frames of the two files beside their neighbours.
ssim() {
  rm -f a.yuv b.yuv
  mkfifo a.yuv b.yuv
  ffmpeg -v error -i "$1" -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y a.yuv &
  ffmpeg -v error -i ref.mkv -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y b.yuv &
  ffmpeg -hide_banner -f rawvideo -pix_fmt yuv420p -s 960x600 -r 70 -i a.yuv \
    -f rawvideo -pix_fmt yuv420p -s 960x600 -r 70 -i b.yuv -lavfi ssim -f null - 2>&1 |
    sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
  wait
}

printf '%-30s %-4s %-36s %8s %8s %8s %8s\n' "capture" "enc" "settings" "x real" "peak MB" "size MB" "SSIM"
# label, encoders (or "-": the default), x264 settings, then a command prefix and the game's binary
row() {
  local label=$1 encoders=$2 settings=$3 prefix=$4 game=$5
  local args=(--headless --input rec.txt --max-retraces $retraces --capture "$work/out.mp4")
  [ "$encoders" != - ] && args+=(--capture-encoders "$encoders")
  rm -f out.mp4
  local start end
  start=$(date +%s.%N)
  SORUK_CAPTURE_X264=$settings /usr/bin/time -f '%M' -o rss $prefix "$game" "${args[@]}" >/dev/null 2>err || true
  end=$(date +%s.%N)
  local size quality=-
  size=$(stat -c %s out.mp4 2>/dev/null || echo 0)
  [ "$size" -gt 0 ] && quality=$(ssim out.mp4)
  awk -v l="$label" -v n="$encoders" -v o="${settings:-default}" -v s="$start" -v e="$end" -v r="$retraces" \
    -v rss="$(tail -1 rss)" -v z="$size" -v q="$quality" 'BEGIN {
    played = r * 14368000000 / 1007 / 1e9
    printf "%-30s %-4s %-36s %8.1f %8.1f %8.2f %8s\n", l, n, o, played / (e - s), rss / 1024, z / 1e6, q }'
}
if [ -n "$base" ]; then
  row "today's build, default" - "" "" "$base"
  row "today's build, 4 cores" - "" "taskset -c 0-3" "$base"
fi
row "default" - "" "" "$bin"
cp out.mp4 fast.mp4
row "default, 4 cores" - "" "taskset -c 0-3" "$bin"
row "default, 4 cores, 3 encoders" 3 "" "taskset -c 0-3" "$bin"
# The sound by the default AAC coder, on the game's thread: what it costs.
row "default, twoloop AAC coder" - "" "env SORUK_CAPTURE_AAC=twoloop" "$bin"
cp out.mp4 twoloop.mp4
# Each encoder's memory: the peak's growth from one count to the next.
for n in 1 2 4 6 8; do
  row "encoders" "$n" "" "" "$bin"
done
# The settings the default was chosen from, one at a time, at 4 encoders;
# the last row is today's build's settings.
for settings in subme=1 crf=16 crf=17 bframes=3 keyint=280 preset=veryfast:rc-lookahead=0 preset=veryfast \
  preset=ultrafast subme=1:crf=18:bframes=3; do
  row "settings" 4 "$settings" "" "$bin"
done
"$bin" --headless --input rec.txt --max-retraces $retraces --wav sound.wav 2>/dev/null || true
for coder in fast twoloop; do
  file=$coder.mp4
  # The sound's loss: the decoded samples against the WAV, as a signal-to-noise ratio.
  ffmpeg -v error -y -i "$file" -map 0:a -f f32le -ac 1 -ar 48000 "$coder.f32"
  ffmpeg -v error -y -i sound.wav -f f32le -ac 1 -ar 48000 wav.f32
  python3 - "$coder" <<'EOF'
import array, math, sys
def read(name):
    a = array.array('f')
    with open(name, 'rb') as f:
        a.frombytes(f.read())
    return a
src, dec = read('wav.f32'), read(sys.argv[1] + '.f32')
n = min(len(src), len(dec))
signal = sum(x * x for x in src[:n])
noise = sum((x - y) * (x - y) for x, y in zip(src[:n], dec[:n]))
print("AAC %-7s coder: %.1f dB signal to noise" % (sys.argv[1], 10 * math.log10(signal / noise)))
EOF
done
start=$(date +%s.%N)
"$bin" --headless --verify rec.txt 2>&1 | sed 's/^/verify: /'
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "verify took %.2f s\n", e - s }'
machine "machine at the end"
