#!/usr/bin/env bash
# The window's share of the CPU beside a peer's, under one Xvfb with no window
# manager, both in a 960 x 720 window, one after the other in the same run:
#   static  the game on its intro picture / the peer on its title picture
#   play    the game playing a scripted level / the peer playing its demo
# CPU is user + system time of the process (and of the X server apart) over a
# window of wall time, from /proc/PID/stat. The game also reports its pacing.
# usage: bench/cpu_peer.sh [BINARY] [DISPLAY] [SECONDS]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
display=${2:-:107}
seconds=${3:-20}
peer=/usr/games/chocolate-doom
wad=/usr/share/games/doom/freedoom1.wad
for need in "$peer" "$wad" "$(command -v Xvfb || echo Xvfb)" "$(command -v xdotool || echo xdotool)"; do
  [ -e "$need" ] || { echo "cpu_peer.sh: $need is missing (apt-get install chocolate-doom freedoom xvfb xdotool)" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
tick=$(getconf CLK_TCK)

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
pids+=("$xvfb")
export DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config HOME=$work
unset SDL_VIDEODRIVER
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# usage: measure PID LABEL: waits SETTLE seconds, then counts CPU over $seconds
measure() {
  local pid=$1 label=$2 settle=$3
  sleep "$settle"
  local a x0 t0; a=$(cpu "$pid"); x0=$(cpu "$xvfb"); t0=$(date +%s.%N)
  sleep "$seconds"
  local b x1 t1; b=$(cpu "$pid"); x1=$(cpu "$xvfb"); t1=$(date +%s.%N)
  awk -v l="$label" -v a="$a" -v b="$b" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v k="$tick" \
    'BEGIN { w = t1 - t0; printf "%-26s %7.1f %% of a core   (X server %5.1f %%)\n", l, 100 * (b - a) / k / w, 100 * (x1 - x0) / k / w }' \
    | tee -a table.txt
}

# The game's play: through the intro and the briefing, then moving and
# shooting for longer than the measurement lasts.
{
  echo "until getch"; echo "tap enter"; echo "until getch"; echo "tap space"; echo "until play"
  for _ in $(seq $((seconds * 70 / 60 + 60))); do
    echo "down right"; echo "wait 15"; echo "up right"; echo "tap space"; echo "wait 10"
    echo "down left"; echo "wait 15"; echo "up left"; echo "tap space"; echo "wait 15"
  done
  echo "tap esc"
} >play.script

echo "== CPU, $seconds s each, Xvfb $display 1280x1024x24, no window manager, 960 x 720 windows" | tee table.txt
"$bin" --stats >static.out 2>static.err &
game=$!; pids+=("$game")
measure "$game" "soruk, intro (static)" 3
kill -TERM "$game"; wait "$game" || true

"$bin" --input play.script --stats >play.out 2>play.err &
game=$!; pids+=("$game")
measure "$game" "soruk, level 1 (play)" 8
kill -TERM "$game"; wait "$game" || true

"$peer" -iwad "$wad" -window -geometry 960x720 >peer.out 2>&1 &
doom=$!; pids+=("$doom")
# Its title picture stays about five seconds before the demos begin.
seconds_saved=$seconds; seconds=3
measure "$doom" "chocolate-doom, title" 1.2
seconds=$seconds_saved
measure "$doom" "chocolate-doom, demo (play)" 4
kill -TERM "$doom"; wait "$doom" || true

echo "== soruk --stats, static"; grep -v CRITICAL static.err || true
echo "== soruk --stats, play"; grep -v CRITICAL play.err || true
