#!/usr/bin/env bash
# What the window costs, beside a minimal SDL2 program on the software
# renderer (bench/window_probe.c, built here), under one Xvfb with no window
# manager, each run one after the other:
#   start   milliseconds until the window is viewable and until it shows a
#           picture, and the peak resident memory, median of RUNS starts
#   play    CPU of a scripted level at 960 x 720 and fullscreen at 1920 x 1080
#   picture the intro's waiting picture as the X server holds it, compared
#           pixel for pixel between the binaries (at both sizes)
#   looks   CPU of the same level in fullscreen at 1920 x 1080 in each look,
#           on the CPU's path and through GL (Mesa's llvmpipe, asked for by
#           name: its shading is the CPU's too, where a GPU's would not be),
#           each beside the sharp look of its path
# Give a second binary (an older build) to see both side by side.
# WINDOW_COST_ONLY=looks runs the looks alone.
# usage: bench/window_cost.sh [BINARY] [OTHER_BINARY] [RUNS] [SECONDS]
set -euo pipefail
bins=("$(realpath "${1:-build/release/soruk}")")
[ -n "${2:-}" ] && bins+=("$(realpath "$2")")
runs=${3:-7}
seconds=${4:-15}
display=${WINDOW_COST_DISPLAY:-:108}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
gcc -O2 -o probe "$here/window_probe.c" -lX11 -ldl
gcc -O2 -DMINIMAL_SDL -o minimal "$here/window_probe.c" $(sdl2-config --cflags --libs)
tick=$(getconf CLK_TCK)
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state HOME=$work
unset SDL_VIDEODRIVER

xserver() {
  Xvfb "$display" -screen 0 "$1" -nolisten tcp >xvfb.log 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  export DISPLAY=$display
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

xserver 1920x1080x24
only=${WINDOW_COST_ONLY:-}
if [ -z "$only" ]; then
echo "== start-up, median of $runs (Xvfb 1920x1080x24, no window manager)"
printf "%-44s %10s %10s %10s\n" "program" "viewable" "picture" "peak RSS"
start() {
  local label=$1; shift
  : >starts.txt
  for _ in $(seq "$runs"); do rm -rf "$work/state"; ./probe start "$@" >>starts.txt || true; done
  printf "%-44s %7.1f ms %7.1f ms %7.1f MB\n" "$label" "$(cut -d' ' -f1 starts.txt | median)" \
    "$(cut -d' ' -f2 starts.txt | median)" "$(cut -d' ' -f3 starts.txt | median | awk '{ print $1 / 1024 }')"
}
# The minimal program's window surface straight to X's shared memory, as the
# game's software path does (by default SDL would make a GL texture for it).
SDL_FRAMEBUFFER_ACCELERATION=0 start "minimal SDL2, software renderer" minimal ./minimal
start "minimal SDL2, software renderer, SDL default" minimal ./minimal
for b in "${bins[@]}"; do start "$b" SORUK "$b"; done
fi

# A level played for longer than the measurement lasts.
{
  echo "until getch"; echo "tap enter"; echo "until getch"; echo "tap space"; echo "until play"
  for _ in $(seq $((seconds * 70 / 60 + 60))); do
    echo "down right"; echo "wait 15"; echo "up right"; echo "tap space"; echo "wait 10"
    echo "down left"; echo "wait 15"; echo "up left"; echo "tap space"; echo "wait 15"
  done
  echo "tap esc"
} >play.script
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
play() {
  local label=$1; shift
  "$@" --input play.script >/dev/null 2>&1 &
  local game=$!
  pids+=("$game")
  sleep 6
  local a t0 b t1; a=$(cpu "$game"); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu "$game"); t1=$(date +%s.%N)
  kill -TERM "$game"; wait "$game" || true
  awk -v l="$label" -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v k="$tick" \
    'BEGIN { printf "%-60s %6.1f %% of a core\n", l, 100 * (b - a) / k / (t1 - t0) }' | tee -a cpu.txt
}
# The intro's waiting picture, read back from the X server.
picture() {
  local out=$1; shift
  printf 'until getch\nwait 300\ntap esc\n' >still.script
  "$@" --input still.script >/dev/null 2>&1 &
  local game=$!
  pids+=("$game")
  local w; w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
  sleep 3
  import -window "$w" "$out"
  kill -TERM "$game"; wait "$game" || true
}
if [ -z "$only" ]; then
echo "== play, CPU over $seconds s of a scripted level"
for size in 960x720 1920x1080; do
  for b in "${bins[@]}"; do
    if [ "$size" = 1920x1080 ]; then
      play "$b ($size, --fullscreen)" "$b" --fullscreen
      picture "pic-$size-$(echo "$b" | md5sum | cut -c1-8).png" "$b" --fullscreen
    else
      play "$b ($size)" "$b"
      picture "pic-$size-$(echo "$b" | md5sum | cut -c1-8).png" "$b"
    fi
  done
done
if [ ${#bins[@]} -eq 2 ]; then
  echo "== the picture in the window, pixels that differ between the two"
  for size in 960x720 1920x1080; do
    a=pic-$size-$(echo "${bins[0]}" | md5sum | cut -c1-8).png
    b=pic-$size-$(echo "${bins[1]}" | md5sum | cut -c1-8).png
    echo "$size: $(compare -metric AE "$a" "$b" null: 2>&1 || true)"
  done
fi
fi

echo "== looks, CPU over $seconds s of the level in fullscreen at 1920 x 1080 (1440 x 1080 of picture)"
figure() { grep -F "$1 " cpu.txt | tail -n 1 | awk '{ print $(NF - 4) }'; }
for b in "${bins[@]}"; do
  : >cpu.txt
  for path in cpu gpu; do
    driver=; [ $path = gpu ] && driver=opengl
    for look in sharp crt; do
      SDL_RENDER_DRIVER=$driver play "$b $path $look" "$b" --fullscreen --look $look
    done
  done
  for path in cpu gpu; do
    awk -v p=$path -v s="$(figure "$b $path sharp")" -v c="$(figure "$b $path crt")" \
      'BEGIN { printf "%s: crt %.2f x the CPU of sharp\n", p, c / s }'
  done
done
