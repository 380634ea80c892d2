#!/usr/bin/env bash
# Sets up what is missing, builds the game (and nothing else) and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
cmake --preset play >/dev/null
cmake --build --preset play
exec build/play/soruk "$@"
