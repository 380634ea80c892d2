#!/usr/bin/env bash
# The speaker's loudness as a player hears it: a scripted stretch of level 1
# played in a window (SDL's dummy video) with its sound recorded through SDL's
# disk audio driver, in both speaker models, measured with ffmpeg's ebur128
# (integrated loudness and true peak) and astats (sample peak).
# usage: bench/loudness.sh [BINARY] [SHOTS] [extra game options...]
# GAP=N waits N retraces between shots (default 6: as fast as the bow allows).
set -euo pipefail
bin=$(realpath "${1:-build/release/soruk}")
if ! command -v ffmpeg >/dev/null; then
  echo "loudness.sh needs Debian's ffmpeg: apt-get install ffmpeg" >&2
  exit 1
fi
shots=${2:-300}
gap=${GAP:-6}
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Sweep left and right under the targets, an arrow as often as GAP allows.
{
  printf 'until getch\ntap enter\nuntil getch\ntap space\nuntil play\ndown right\n'
  d=right
  for ((k = 0; k < shots; ++k)); do
    if ((k % 17 == 16)); then
      printf 'up %s\n' $d
      if [ $d = right ]; then d=left; else d=right; fi
      printf 'down %s\n' $d
    fi
    printf 'tap space\nwait %s\n' "$gap"
  done
  printf 'up %s\ntap esc\n' $d
} >level1.script

for model in cone raw; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$model.raw \
    "$bin" --input level1.script --speaker "$model" "$@" >/dev/null 2>"$model.err" &
done
wait
printf '%-5s %12s %14s %12s %9s\n' model "LUFS (I)" "true peak dBFS" "peak dBFS" seconds
for model in cone raw; do
  if [ ! -s "$model.raw" ]; then
    echo "no sound recorded for $model:" >&2
    cat "$model.err" >&2
    exit 1
  fi
  # The disk driver writes what the host opened: 48 kHz, signed 16-bit, mono.
  ffmpeg -hide_banner -nostats -loglevel error -f s16le -ar 48000 -ac 1 -i "$model.raw" -y "$model.wav"
  r128=$(ffmpeg -hide_banner -nostats -i "$model.wav" -af ebur128=peak=true -f null - 2>&1)
  lufs=$(awk '/Integrated loudness:/ {f = 1} f && /I:/ {print $2; exit}' <<<"$r128")
  tp=$(awk '/True peak:/ {f = 1} f && /Peak:/ {print $2; exit}' <<<"$r128")
  peak=$(ffmpeg -hide_banner -nostats -i "$model.wav" -af astats=measure_perchannel=none:measure_overall=Peak_level \
    -f null - 2>&1 | awk '/Peak level dB/ {print $NF; exit}')
  secs=$(awk -v b="$(stat -c %s "$model.raw")" 'BEGIN {printf "%.1f", b / 96000}')
  printf '%-5s %12s %14s %12s %9s\n' "$model" "$lufs" "$tp" "$peak" "$secs"
done
