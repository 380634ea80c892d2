#!/usr/bin/env bash
# shoot_window.sh OUT.png COMMAND...: starts COMMAND (a game in a window) on
# $DISPLAY, waits for the window titled SORUK and for its picture to stand
# still in colour (the intro, once faded in), writes it to OUT.png, presses
# F12 (the game's own shot, soruk-NNNN.png, here when --shots . is given) and ends
# the game. Fails when no such picture comes within 40 s.
set -euo pipefail
out=$1; shift
"$@" >/dev/null 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
tmp=$(mktemp -d)
last= clicked=
for _ in $(seq 80); do
  sleep 0.5
  # Looked for each time: Wine may map the game's window anew as it starts.
  win=$(xdotool search --onlyvisible --name '^SORUK$' 2>/dev/null | tail -n 1) || continue
  [ -n "$win" ] || continue
  # A click gives it the focus (Wine's windows take it only so, with no
  # window manager); the game stands still while it has none.
  if [ "$clicked" != "$win" ]; then
    xdotool mousemove --window "$win" 20 20 click 1 2>/dev/null || continue
    clicked=$win
  fi
  # The screen cut to the window: a grab of Wine's window itself can hang.
  geometry=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null) || continue
  eval "$geometry"
  timeout 10 import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$tmp/now.png" 2>/dev/null || continue
  colours=$(identify -format '%k' "$tmp/now.png")
  sum=$(convert "$tmp/now.png" rgb:- | sha256sum | cut -c1-16)
  if [ "$colours" -gt 32 ] && [ "$sum" = "$last" ]; then
    cp "$tmp/now.png" "$out"
    rm -rf "$tmp"
    # A shot's name is claimed empty first and filled when it is written whole.
    count() { find . -maxdepth 1 -name 'soruk-*.png' -size +0 | wc -l; }
    shots=$(count)
    xdotool key --window "$win" F12 2>/dev/null || true
    for _ in $(seq 50); do
      [ "$(count)" -gt "$shots" ] && break
      sleep 0.1
    done
    exit 0
  fi
  last=$sum
done
rm -rf "$tmp"
echo "no still picture of the intro in a window" >&2
exit 1
