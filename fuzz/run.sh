#!/bin/sh
# Builds the fuzz targets with the fuzz preset and runs them for SECONDS in
# all (default 60): the PCX loader for half of it, the input scripts' parser
# and player for the rest. New inputs go to build/fuzz/corpus and
# build/fuzz/corpus-scripts; fuzz/corpus and fuzz/corpus-scripts are only read.
# Extra arguments go to libFuzzer (for instance -fork=4 for four processes).
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-60}
if [ $# -gt 0 ]; then shift; fi
PCX_SECONDS=$((SECONDS_TO_RUN / 2))
SCRIPT_SECONDS=$((SECONDS_TO_RUN - PCX_SECONDS))
# libFuzzer takes 0 for no limit at all.
if [ "$PCX_SECONDS" -lt 1 ]; then PCX_SECONDS=1; fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target pcx_fuzz script_fuzz -j8
# Absolute paths: the PCX target changes its current directory (to /proc/self/fd).
ROOT=$(pwd)
mkdir -p build/fuzz/corpus build/fuzz/corpus-scripts build/fuzz/artifacts
# An input that takes seconds is a hang: it fails the run.
"$ROOT/build/fuzz/fuzz/pcx_fuzz" -max_total_time="$PCX_SECONDS" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$ROOT/build/fuzz/artifacts/pcx-" "$@" "$ROOT/build/fuzz/corpus" "$ROOT/fuzz/corpus"
exec "$ROOT/build/fuzz/fuzz/script_fuzz" -max_total_time="$SCRIPT_SECONDS" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -dict="$ROOT/fuzz/scripts.dict" -artifact_prefix="$ROOT/build/fuzz/artifacts/script-" "$@" \
    "$ROOT/build/fuzz/corpus-scripts" "$ROOT/fuzz/corpus-scripts"
