#!/usr/bin/env bash
# Sets up what is missing, checks the format, builds with warnings as errors,
# and runs every test: the release build, the ASan + UBSan build, and a
# bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/format.sh --check
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake --preset ci-release >/dev/null
cmake --build --preset ci-release -j "$jobs"
ctest --preset ci-release -j "$jobs"

cmake --preset ci-debug >/dev/null
cmake --build --preset ci-debug -j "$jobs"
ctest --preset ci-debug -j "$jobs"

fuzz/run.sh "${SORUK_FUZZ_SECONDS:-60}"
echo "All tests passed."
