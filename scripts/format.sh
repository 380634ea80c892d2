#!/usr/bin/env bash
# Formats the C++ sources with clang-format 14 and the project's .clang-format.
# With --check it changes nothing and fails, naming the lines, where a file differs
# or where an include climbs out of its folder ("../x.h", "pc/../engine/x.h").
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find engine fuzz host pc soruk tests tools bench -name '*.cpp' -o -name '*.h' | sort)
fi

# An include with ".." gets past the layers: from the including file's folder,
# or through the links of an include root into the whole tree.
climbing_includes() {
  local found file line text status=0
  found=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\.([/\\">])' -- "${files[@]}") ||
    status=$?
  [ "$status" -eq 1 ] && return 0
  [ "$status" -eq 0 ] || return 1
  while IFS=: read -r file line text; do
    echo "$file:$line: error: this include climbs out of its folder with \"..\": $text" >&2
  done <<<"$found"
  echo "Name a header \"folder/file.h\", as seen from the layers the target links." >&2
  return 1
}

case "${1:-}" in
  --check)
    status=0
    clang-format-14 --dry-run --Werror "${files[@]}" || status=1
    climbing_includes || status=1
    exit "$status" ;;
  "") clang-format-14 -i "${files[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
