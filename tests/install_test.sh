#!/usr/bin/env bash
# The installed game runs from any directory and finds its pictures.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
# A home of its own: a game in a window keeps its scores in the player's data directory.
export HOME=$work/home
mkdir -p "$HOME"
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/soruk"
test -f "$prefix/share/soruk/IMAGES/INTRO.PCX"
cd "$work"
printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\nwait 5\ntap esc\n' > script
status=0
"$prefix/bin/soruk" --headless --input script || status=$?
if [ "$status" -ne 0 ]; then
  echo "installed game ended with status $status" >&2
  exit 1
fi
# The same game in a window (SDL's dummy drivers): the window module is found too.
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prefix/bin/soruk" --mute --input script || status=$?
if [ "$status" -ne 0 ]; then
  echo "installed game in a window ended with status $status" >&2
  exit 1
fi
# A capture: the encoder module is found in the installed library directory.
status=0
"$prefix/bin/soruk" --headless --input script --capture out.mp4 || status=$?
if [ "$status" -ne 0 ] || [ ! -s out.mp4 ]; then
  echo "installed game's capture ended with status $status" >&2
  exit 1
fi
