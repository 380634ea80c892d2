#!/bin/sh
# Builds the PCX fuzz target with the fuzz preset and runs it for SECONDS
# (default 60). New inputs go to build/fuzz/corpus; fuzz/corpus is only read.
# Extra arguments go to libFuzzer (for instance -fork=4 for four processes).
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-60}
if [ $# -gt 0 ]; then shift; fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target pcx_fuzz -j8
# Absolute paths: the target changes its current directory (to /proc/self/fd).
ROOT=$(pwd)
mkdir -p build/fuzz/corpus build/fuzz/artifacts
exec "$ROOT/build/fuzz/fuzz/pcx_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$ROOT/build/fuzz/artifacts/" "$@" "$ROOT/build/fuzz/corpus" "$ROOT/fuzz/corpus"
