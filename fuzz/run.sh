#!/bin/sh
# Builds the PCX fuzz target with the fuzz preset and runs it for SECONDS
# (default 60). New inputs go to build/fuzz/corpus; fuzz/corpus is only read.
# Extra arguments go to libFuzzer (for instance -jobs=4 -workers=4).
set -eu
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-60}
[ $# -gt 0 ] && shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target pcx_fuzz -j8
# Absolute paths: the target works in a scratch directory of its own.
ROOT=$(pwd)
mkdir -p build/fuzz/corpus build/fuzz/artifacts
exec "$ROOT/build/fuzz/fuzz/pcx_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$ROOT/build/fuzz/artifacts/" "$@" "$ROOT/build/fuzz/corpus" "$ROOT/fuzz/corpus"
