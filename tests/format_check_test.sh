#!/usr/bin/env bash
# scripts/format.sh --check refuses an include that climbs out of its folder,
# naming the file and the line, and passes the same tree without one. It runs
# on a small git tree of its own with the real script and .clang-format.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$tmp/scripts" "$tmp/pc"
cp "$source_dir/scripts/format.sh" "$tmp/scripts/"
cp "$source_dir/.clang-format" "$tmp/"
# Names with ".." that are no include, and includes that only look like one.
cat >"$tmp/pc/good.cpp" <<'CPP'
// Fine: ".." in a string, a comment and a file name.
#include "pc/dos.h"
#include "pc/x..h"

// #include "../engine/point2d.h"
const char* kParent = "..\\SORUK.SCR";
CPP
git -C "$tmp" init -q
git -C "$tmp" add -A
(cd "$tmp" && scripts/format.sh --check) >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "a tree without climbing includes was refused"; }

refuses() {
  local name=$1 line=$2 include=$3
  printf '// Climbs.\n%s\n' "$include" >"$tmp/pc/$name"
  git -C "$tmp" add "pc/$name"
  local status=0
  (cd "$tmp" && scripts/format.sh --check) >"$tmp/out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$include was let through"
  grep -q "^pc/$name:$line: error: .*climbs" "$tmp/out" || { cat "$tmp/out"; fail "$include: not named as pc/$name:$line"; }
  git -C "$tmp" rm -q -f "pc/$name"
}
refuses up.cpp 2 '#include "../engine/point2d.h"'
refuses through.h 2 '#include "pc/../engine/point2d.h"'
refuses angled.cpp 2 '#include <../engine/point2d.h>'
refuses spaced.cpp 2 '#  include "..\engine\point2d.h"'
echo "climbing includes: refused"
