#!/usr/bin/env bash
# shoot_window.sh OUT.png COMMAND...: starts COMMAND (a game in a window) on
# $DISPLAY, waits for the window titled SORUK and for its picture to stand
# still in colour (the intro, once faded in), writes it to OUT.png and ends
# the game. Fails when no window or no still picture comes within 30 s.
set -euo pipefail
out=$1; shift
"$@" >/dev/null 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1) || { echo "no window" >&2; exit 1; }
# A click gives it the focus (Wine's windows take it only so, with no window
# manager); the game stands still while it has none.
xdotool mousemove --window "$win" 20 20 click 1
tmp=$(mktemp -d)
last=
for _ in $(seq 60); do
  sleep 0.5
  # The screen cut to the window (a grab of Wine's window itself can hang);
  # looked for again, as Wine may map the game's window anew.
  win=$(xdotool search --onlyvisible --name '^SORUK$' 2>/dev/null | tail -n 1) || continue
  geometry=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null) || continue
  eval "$geometry"
  timeout 10 import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$tmp/now.png" 2>/dev/null || continue
  colours=$(identify -format '%k' "$tmp/now.png")
  sum=$(convert "$tmp/now.png" rgb:- | sha256sum | cut -c1-16)
  if [ "$colours" -gt 32 ] && [ "$sum" = "$last" ]; then
    cp "$tmp/now.png" "$out"
    rm -rf "$tmp"
    exit 0
  fi
  last=$sum
done
rm -rf "$tmp"
echo "the window's picture never stood still" >&2
exit 1
