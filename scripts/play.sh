#!/usr/bin/env bash
# Sets up what is missing, builds the game (and nothing else) and starts it in a window.
# The game runs where it was started from, so that a file named on the command line is
# the player's; its own files go to the player's folders, never into the checkout.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$repo"
  scripts/deps.sh play
  cmake --preset play >/dev/null
  cmake --build --preset play
)
exec "$repo/build/play/soruk" "$@"
