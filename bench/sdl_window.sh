#!/usr/bin/env bash
# The window under Xvfb: frame pacing and key-to-screen latency of a live game
# (keys pressed from outside with xdotool, ended by a signal), then the
# speaker's tones recorded through SDL's disk audio driver and checked with sox.
# usage: bench/sdl_window.sh [BINARY] [SECONDS]
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME=$work/config  # the player's own settings are not measured

cat >live.sh <<'EOF'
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
# SIGTERM, which SDL turns into a quit as it does Ctrl+C's SIGINT (a script
# run from the background may have inherited SIGINT ignored).
kill -TERM $game
wait $game
echo "exit status after SIGTERM: $?"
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
# Rising zero crossings in windows of one retrace (672 samples): the sweep
# shows as a run of falling pitches (windows straddle two frames' tones).
echo "== heard (raw): pitch of each retrace window above 1 kHz, in order:"
sox $R raw.raw -t dat - | awk 'NR > 2 { s = $2; n++; if (p < 0 && s >= 0) up++; p = s;
  if (n == 672) { hz = up * 48000 / 672; if (hz > 1000) printf "%.0f ", hz; n = 0; up = 0 } } END { print "" }'
# Per second: crossings per second (the hum's pitch where nothing else plays) and RMS level.
for model in raw cone; do
  echo "== $model: each second of the recording: rising crossings, RMS (full scale 1)"
  sox $R $model.raw -t dat - | awk 'NR > 2 { s = $2; n++; sq += s * s; if (p < 0 && s >= 0) up++; p = s;
    if (n == 48000) { printf "  %d/s %.4f\n", up, sqrt(sq / n); n = 0; up = 0; sq = 0 } }'
done
