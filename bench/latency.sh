#!/usr/bin/env bash
# Key-to-screen two ways, in one run of the game in a 960 x 720 window under
# Xvfb with no window manager: the game's own --stats figure (from the key's
# arrival to the present of the first frame showing it) and an outside probe
# (bench/window_probe.c: Left and Right in turn pressed through XTest, then the archer's rows
# read back from the X server until they change).
# usage: bench/latency.sh [BINARY] [PRESSES]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
presses=${2:-40}
display=:109
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
gcc -O2 -o probe "$here/window_probe.c" -lX11 -ldl
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state HOME=$work
unset SDL_VIDEODRIVER
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

"$bin" --stats --scale 3 >out.txt 2>err.txt &
game=$!
pids+=("$game")
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
xdotool windowfocus --sync "$w"
# Through the intro and the briefing into level 1.
sleep 10; xdotool key Return; sleep 3; xdotool key space; sleep 6
# The archer stands on rows 150 to 199: 540 to 719 of the window.
./probe keys "$w" "$presses" 560 120 >probe.txt
kill -TERM "$game"; wait "$game" || true
summary() { sort -g | awk '$1 >= 0 { v[++n] = $1 } END { if (!n) { print "no changes seen"; exit }
  m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  printf "median %.2f ms, worst %.2f ms (%d presses)\n", m, v[n], n }'; }
echo "== key-to-screen, $presses presses of Left and Right in level 1 (960 x 720, Xvfb $display)"
echo "game's --stats:  $(grep 'key-to-screen' err.txt | sed 's/^soruk: //')"
echo "outside probe:   XTest press to the archer's rows changing on the X server: $(summary <probe.txt)"
