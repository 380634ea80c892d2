#!/usr/bin/env bash
# Sets up what is missing, builds the game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/soruk "$@"
