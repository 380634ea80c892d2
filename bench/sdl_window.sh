#!/usr/bin/env bash
# The window host under Xvfb: frame pacing and input latency of a live game
# (keys pressed from outside with xdotool, ended with Ctrl+C), then the
# speaker's tones recorded through SDL's disk audio driver and checked with sox.
# usage: bench/sdl_window.sh [BINARY] [SECONDS]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >live.sh <<'EOF'
set -m  # a job of its own, or the shell would start it deaf to SIGINT
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=live.raw "$1" --stats 2>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
xdotool windowfocus --sync "$w"
end=$(( $(date +%s) + $2 ))
i=0
while [ "$(date +%s)" -lt "$end" ]; do
  case $((i % 4)) in
    0) xdotool key --window "$w" Return ;;
    1) xdotool keydown --window "$w" Left; sleep 0.2; xdotool keyup --window "$w" Left ;;
    2) xdotool key --window "$w" space ;;
    3) xdotool keydown --window "$w" Right; sleep 0.2; xdotool keyup --window "$w" Right ;;
  esac
  i=$((i + 1))
  sleep 0.3
done
kill -INT $game
wait $game
echo "exit status after Ctrl+C: $?"
EOF
echo "== live game, ${seconds} s, keys from xdotool"
xvfb-run -a -s "-screen 0 1280x1024x24" bash live.sh "$bin" "$seconds"
grep -v CRITICAL err.txt

# An arrow's falling tone, replayed: what the trace says, and what is heard.
cat >shoot.script <<'EOF'
until getch
tap enter
until getch
tap space
until play
wait 70
tap space
wait 100
tap esc
EOF
"$bin" --headless --input shoot.script --trace trace.jsonl
echo "== tones the game set (trace), in order:"
grep -o '"tone":[0-9]*' trace.jsonl | cut -d: -f2 | uniq | tr '\n' ' '
echo
for model in raw cone; do
  xvfb-run -a -s "-screen 0 1280x1024x24" env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$model.raw \
    "$bin" --input shoot.script --speaker $model 2>/dev/null
done
R="-t raw -r 48000 -e signed-integer -b 16 -c 1 -L"
# Rising zero crossings in windows of one retrace (672 samples); the sweep shows as a run of falling pitches.
echo "== heard (raw), rising crossings per retrace window -> Hz, where the pitch changes:"
sox $R raw.raw -t dat - | awk 'NR > 2 { s = $2; n++; if (p < 0 && s >= 0) up++; p = s;
  if (n == 672) { hz = up * 48000 / 672; if (hz != last) printf "%.0f ", hz; last = hz; n = 0; up = 0 } } END { print "" }'
for model in raw cone; do
  echo "== $model: the 30 Hz hum and the sweep, sox stat"
  sox $R $model.raw -n stat 2>&1 | grep -E 'RMS +amplitude|Maximum amplitude'
done
echo "== 30 Hz hum alone (first second of play), RMS: raw vs cone"
for model in raw cone; do
  # The hum plays from the level's start; take 0.5 s just before the shot.
  len=$(sox $R $model.raw -n stat 2>&1 | awk '/Length/ {print $3}')
  start=$(awk -v l="$len" 'BEGIN { print l - 3.0 }')
  printf '%s: ' $model; sox $R $model.raw -n trim "$start" 0.5 stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
done
