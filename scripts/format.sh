#!/usr/bin/env bash
# Formats the C++ sources with clang-format 14 and the project's .clang-format.
# With --check it changes nothing and fails, naming the lines, where a file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find engine fuzz host pc soruk tests tools bench -name '*.cpp' -o -name '*.h' | sort)
fi
case "${1:-}" in
  --check) clang-format-14 --dry-run --Werror "${files[@]}" ;;
  "") clang-format-14 -i "${files[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
