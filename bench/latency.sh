#!/usr/bin/env bash
# Key-to-screen two ways, with run-ahead off and on, in one run of the game
# each in a 960 x 720 window under Xvfb with no window manager: the game's own
# --stats figure (from the key's arrival to the present of the first frame
# showing it) and an outside probe (bench/window_probe.c: Left and Right in
# turn pressed through XTest, then the archer's rows read back from the X
# server until they change); and the game's CPU while the probe plays.
# usage: bench/latency.sh [BINARY] [PRESSES]   (SORUK_BENCH_DISPLAY: the Xvfb display, default :109)
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
presses=${2:-40}
display=${SORUK_BENCH_DISPLAY:-:109}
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

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
summary() { sort -g | awk '$1 >= 0 { v[++n] = $1 } END { if (!n) { print "no changes seen"; exit }
  m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  printf "median %.2f ms, worst %.2f ms (%d presses)\n", m, v[n], n }'; }

# One game: into level 1, the probe's presses, the figures.
measure() {
    local name=$1
    shift
    "$bin" --stats --scale 3 "$@" >"out-$name.txt" 2>"err-$name.txt" &
    local game=$!
    pids+=("$game")
    local w
    w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
    xdotool windowfocus --sync "$w"
    # Through the intro and the briefing into level 1.
    sleep 10; xdotool key Return; sleep 3; xdotool key space; sleep 6
    local t0 c0 t1 c1
    t0=$(date +%s.%N); c0=$(ticks "$game")
    # The archer stands on rows 150 to 199: 540 to 719 of the window.
    ./probe keys "$w" "$presses" 560 120 >"probe-$name.txt"
    t1=$(date +%s.%N); c1=$(ticks "$game")
    kill -TERM "$game"; wait "$game" || true
    echo "== run-ahead $name: $presses presses of Left and Right in level 1 (960 x 720, Xvfb $display)"
    echo "game's --stats:  $(grep 'key-to-screen' "err-$name.txt" | sed 's/^soruk: //')"
    echo "outside probe:   XTest press to the archer's rows changing on the X server: $(summary <"probe-$name.txt")"
    awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "CPU in play:     %.1f%% of a core (%.2f s over %.1f s)\n", 100 * c / hz / (t1 - t0), c / hz, t1 - t0 }'
}

measure off --no-runahead
measure on --runahead
echo "the original machine (a 70 Hz VGA monitor): 21.4 ms on average"
