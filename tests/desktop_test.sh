#!/usr/bin/env bash
# The installed menu entry, icons, AppStream description and manual page pass
# their validators, and the entry's command keeps the scores in the player's
# data directory while a game started from a terminal keeps them where it runs.
#   desktop_test.sh BUILD_DIR        both, on a temporary install of the build
#   desktop_test.sh --files ROOT     the validators on a tree holding usr/ (an unpacked package)
#   desktop_test.sh --installed      the command of the entry installed in /usr
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

validate() {
  local prefix=$1 entry size icon man_page warnings
  entry=$(ls "$prefix"/share/applications/*.desktop)
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.metainfo.xml >"$tmp/appstream" ||
    { cat "$tmp/appstream"; fail "appstreamcli validate"; }
  man_page=$(ls "$prefix"/share/man/man6/soruk.6*)
  warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
  for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/soruk.png
    [ -f "$icon" ] || fail "no $icon"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon: $(file -b "$icon")"
  done
  grep -qx 'Icon=soruk' "$entry" || fail "the entry names another icon"
}

case $1 in
  --files) validate "$2/usr"; echo "menu entry, description, manual and icons: ok"; exit 0 ;;
  --installed) prefix=/usr ;;
  *) prefix=$tmp/prefix
     cmake --install "$1" --prefix "$prefix" >/dev/null
     validate "$prefix" ;;
esac
entry=$(ls "$prefix"/share/applications/*.desktop)

# The entry's command as the desktop runs it (no field codes), then headless.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
eval "command=($exec_line)"
[ -x "${command[0]}" ] || fail "Exec names ${command[0]}, which is not there"
[ "$(sed -n 's/^TryExec=//p' "$entry")" = "${command[0]}" ] || fail "TryExec and Exec differ"

# Plays into level 1, passes it with the equals key and types a name.
script() {
  printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\ntap equals\nuntil getch\ntype %s\n' "$1"
  printf 'tap enter\nuntil getch\ntap enter\nuntil play\ntap esc\n'
}
# run NAME DIR ENV... -- COMMAND...: one game from DIR, its status checked.
run() {
  local name=$1 dir=$2
  shift 2
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  mkdir -p "$dir"
  [ -f "$tmp/$name.script" ] || script "$name" >"$tmp/$name.script"
  local status=0
  (cd "$dir" && env -u XDG_DATA_HOME "${env[@]}" "$@" --headless --input "$tmp/$name.script" \
    >"$tmp/$name.out" 2>"$tmp/$name.err") || status=$?
  [ "$status" -eq 0 ] || { cat "$tmp/$name.err" >&2; fail "$name: status $status"; }
}
holds() { [ -f "$1" ] && grep -q "$2" "$1" || fail "$1 should hold $2"; }
none() { [ ! -e "$1" ] || fail "$1 should not be there"; }

# From the menu, with a home that has no ~/.local yet: made, and kept there
# from game to game.
home=$tmp/home
mkdir -p "$home"
run ROBIN "$home" HOME="$home" -- "${command[@]}"
run MARIAN "$home" HOME="$home" -- "${command[@]}"
scores=$home/.local/share/soruk/SORUK.SCR
holds "$scores" ROBIN
holds "$scores" MARIAN
[ "$(stat -c %s "$scores")" -eq 242 ] || fail "one level's table is 242 bytes, not $(stat -c %s "$scores")"
[ "$(stat -c %a "$home/.local")" = 700 ] || fail "a new ~/.local is private"
none "$home/SORUK.SCR"

# XDG_DATA_HOME chooses the place; a relative one is ignored, as the base
# directory rules say.
run TUCK "$tmp/cwd1" HOME="$home" XDG_DATA_HOME="$tmp/data" -- "${command[@]}"
holds "$tmp/data/soruk/SORUK.SCR" TUCK
none "$tmp/cwd1/SORUK.SCR"
run JOHN "$tmp/cwd2" HOME="$home" XDG_DATA_HOME=relative/data -- "${command[@]}"
holds "$scores" JOHN
none "$tmp/cwd2/relative"

# From a terminal the score file stays in the current directory.
run WILL "$tmp/terminal" HOME="$home" -- "${command[0]}"
holds "$tmp/terminal/SORUK.SCR" WILL
grep -q WILL "$scores" && fail "a terminal game wrote to the data directory"

# A data directory that cannot be made: said so, the game plays on without
# asking for a name, and no score file turns up anywhere else.
: >"$tmp/not-a-directory"
printf 'until getch\ntap enter\nuntil getch\ntap enter\nuntil play\ntap equals\nuntil getch\ntap enter\n' >"$tmp/MUCH.script"
printf 'until play\ntap esc\n' >>"$tmp/MUCH.script"
run MUCH "$tmp/cwd3" HOME="$tmp/not-a-directory" -- "${command[@]}"
grep -q "cannot make" "$tmp/MUCH.err" || fail "no word of the directory that cannot be made"
none "$tmp/cwd3/SORUK.SCR"
echo "menu entry and data directory: ok"
