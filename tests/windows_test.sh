#!/usr/bin/env bash
# The Windows build under Wine against the native one:
#   tests/windows_test.sh NATIVE_BUILD ZIP
# NATIVE_BUILD holds the native soruk and tests/soruk_tests, ZIP is what
# scripts/windows.sh wrote. The zip is unpacked into a folder whose path has a
# space and a letter outside ASCII, and played from there:
# - the golden games headless: the trace, every shot's pixels, the score file,
#   the output and the status are byte for byte the native build's;
# - a recording made under Wine verifies natively and one made natively
#   verifies under Wine, and the two recordings are the same bytes;
# - with --runahead under Wine the same trace, shots, score file and recording;
# - --wav writes the native build's bytes; --capture says it is Linux's;
# - --help prints on the console, a bad option is status 2;
# - the window opens on Xvfb and shows the intro as the native window does.
set -euo pipefail
native=$(cd "$1" && pwd)
zip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# A home of its own: the games' data folders and pictures never reach the real one.
export HOME=$work/home
mkdir -p "$HOME"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

place="$work/Spiele für alle"
mkdir -p "$place"
(cd "$place" && unzip -q "$zip")
game=$(echo "$place"/soruk-*-windows-x64)
[ -f "$game/soruk.exe" ] || { echo "FAIL: no soruk.exe in $zip" >&2; exit 1; }
wineboot -i >/dev/null 2>&1
win() { wine "$game/soruk.exe" "$@"; }

# The golden games, as the native tests write them.
mkdir -p "$work/golden"
SORUK_GOLDEN_SCRIPTS=$work/golden "$native/tests/soruk_tests" --gtest_filter=GoldenTrace.ScriptsForOtherHosts >/dev/null
games=$(cd "$work/golden" && ls -- *.txt)
[ -n "$games" ] || { echo "FAIL: no golden scripts" >&2; exit 1; }

# Plays script $2 headless in a fresh folder $1 of the path above, with
# runner $3 (native or win); the folder keeps the trace, shots, score file,
# output and status.
play() {
  local dir=$1 script=$2 runner=$3
  shift 3
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$script" "$dir/script.txt"
  local status=0
  if [ "$runner" = native ]; then
    (cd "$dir" && "$native/soruk" --headless --input script.txt --trace trace.txt "$@" >out.txt 2>err.txt) || status=$?
  else
    (cd "$dir" && win --headless --input script.txt --trace trace.txt "$@" >out.txt 2>err.txt) || status=$?
  fi
  echo "$status" >"$dir/status"
}

for g in $games; do
  name=${g%.txt}
  play "$place/native/$name" "$work/golden/$g" native --record rec.txt
  play "$place/wine/$name" "$work/golden/$g" win --record rec.txt
  n=$place/native/$name w=$place/wine/$name
  same=1
  for f in status trace.txt out.txt SORUK.SCR rec.txt; do
    [ -e "$n/$f" ] || [ -e "$w/$f" ] || continue  # a game with no table entry writes no score file
    if ! cmp -s "$n/$f" "$w/$f"; then
      fail "$name: $f differs between the native build and Wine"
      same=0
    fi
  done
  shots=$(cd "$n" && ls -- golden-*.png)
  [ "$shots" = "$(cd "$w" && ls -- golden-*.png)" ] || { fail "$name: other shots under Wine"; same=0; }
  for s in $shots; do
    cmp -s "$n/$s" "$w/$s" || { fail "$name: $s differs"; same=0; }
  done
  [ "$same" -eq 1 ] && pass "$name: $(wc -l <"$n/trace.txt") frames, $(echo "$shots" | wc -w) shots, the score file and the recording the same bytes under Wine"
  # Run-ahead under Wine: the game's own outputs are those of the native
  # game without it.
  play "$place/wine-ahead/$name" "$work/golden/$g" win --record rec.txt --runahead
  a=$place/wine-ahead/$name
  same=1
  for f in status trace.txt out.txt SORUK.SCR rec.txt $shots; do
    [ -e "$n/$f" ] || [ -e "$a/$f" ] || continue
    cmp -s "$n/$f" "$a/$f" || { fail "$name: $f differs under Wine with --runahead"; same=0; }
  done
  [ "$shots" = "$(cd "$a" && ls -- golden-*.png)" ] || { fail "$name: other shots under Wine with --runahead"; same=0; }
  [ "$same" -eq 1 ] && pass "$name: with --runahead under Wine the trace, shots, score file and recording are the native ones without"
  # A recording made on one verifies on the other.
  v=0
  (cd "$n" && win --headless --verify rec.txt >verify-wine.txt 2>verify-wine.err) || v=$?
  [ "$v" -eq 0 ] && pass "$name: the native recording verifies under Wine" || fail "$name: the native recording does not verify under Wine ($v): $(cat "$n/verify-wine.err")"
  v=0
  (cd "$w" && "$native/soruk" --headless --verify rec.txt >verify-native.txt 2>verify-native.err) || v=$?
  [ "$v" -eq 0 ] && pass "$name: the Wine recording verifies natively" || fail "$name: the Wine recording does not verify natively ($v): $(cat "$w/verify-native.err")"
  # What each says it verified (stdout: the entries), not how long it took;
  # Windows ends the console's lines with CR LF.
  cmp -s <(tr -d '\r' <"$n/verify-wine.txt") "$w/verify-native.txt" ||
    fail "$name: the verifications say different things: $(diff "$n/verify-wine.txt" "$w/verify-native.txt" | head -n 4)"
done

# A recording that was altered is refused by both (the check is real).
first=$(echo "$games" | head -n 1)
d="$place/native/${first%.txt}"
awk '/^check / && !done { $3 = "0000000000000000"; done = 1 } { print }' "$d/rec.txt" >"$d/bad.txt"
v=0
(cd "$d" && win --headless --verify bad.txt >/dev/null 2>&1) || v=$?
[ "$v" -eq 7 ] && pass "an altered recording is refused under Wine (7)" || fail "an altered recording gave $v under Wine, not 7"

# A recording is data under Wine too: a shot line added to it writes nothing,
# and one whose table it read was edited (a level's marker moved) is refused.
printf 'my notes' >"$d/notes.txt"
awk 'NR == 3 { print "shot notes.txt" } { print }' "$d/rec.txt" >"$d/evil.txt"
v=0
(cd "$d" && win --headless --verify evil.txt >/dev/null 2>"$d/evil.err") || v=$?
if [ "$v" -eq 0 ] && [ "$(cat "$d/notes.txt")" = "my notes" ] && grep -q 'its shot lines write no pictures' "$d/evil.err"; then
  pass "a recording's shot line writes nothing under Wine"
else
  fail "a recording's shot line under Wine: status $v, notes.txt: $(head -c 40 "$d/notes.txt")"
fi
tabled=
for g in $games; do grep -q '^table [0-9a-f]' "$place/native/${g%.txt}/rec.txt" && tabled="$place/native/${g%.txt}" && break; done
if [ -n "$tabled" ]; then
  awk '/^table [0-9a-f]/ && !done { $2 = "ff" substr($2, 3); done = 1 } { print }' "$tabled/rec.txt" >"$tabled/edited.txt"
  v=0
  (cd "$tabled" && win --headless --verify edited.txt >/dev/null 2>&1) || v=$?
  [ "$v" -eq 7 ] && pass "a recording with an edited table read is refused under Wine (7)" || fail "an edited table read gave $v under Wine, not 7"
else
  fail "no golden game read a table"
fi
# Names are data: a control byte in a score file's name is printed escaped.
mkdir -p "$place/names"
printf '\001\000\033[2J\007' >"$place/names/SORUK.SCR"
head -c 235 /dev/zero >>"$place/names/SORUK.SCR"
(cd "$place/names" && win --scores --no-user-scores >listed.txt 2>/dev/null) || true
grep -q '\\x1b\[2J\\x07' "$place/names/listed.txt" && pass "--scores prints a name's control bytes escaped under Wine" ||
  fail "--scores under Wine printed: $(od -c "$place/names/listed.txt" | head -n 3)"

# Space held through a briefing's end: its repeats are no part of the name
# typed at the level's end, under Wine as natively.
{
  printf 'until getch\ntap space\nuntil getch\n'
  for _ in $(seq 100); do printf 'down space\nwait 3\n'; done
  printf 'up space\nuntil play\nwait 100\ntap equals\nuntil getch\ntype bob\ntap enter\n'
  printf 'until getch\ntap space\nuntil play\nwait 5\ntap esc\n'
} >"$work/held.txt"
play "$place/native/held" "$work/held.txt" native
play "$place/wine/held" "$work/held.txt" win
if cmp -s "$place/native/held/SORUK.SCR" "$place/wine/held/SORUK.SCR" &&
   [ "$(head -c 7 "$place/wine/held/SORUK.SCR" | tail -c 5 | od -An -c | tr -d ' ')" = 'BOB\0\0' ]; then
  pass "a key held before the name entry is no part of the name under Wine (BOB)"
else
  fail "held Space under Wine: the name is $(head -c 22 "$place/wine/held/SORUK.SCR" | tail -c 20 | od -An -c | head -n 1)"
fi

# The speaker's sound; no videos on Windows.
play "$place/native/wav" "$work/golden/$first" native --wav "sound.wav"
play "$place/wine/wav" "$work/golden/$first" win --wav "sound.wav"
cmp -s "$place/native/wav/sound.wav" "$place/wine/wav/sound.wav" &&
  pass "--wav writes the same $(stat -c %s "$place/wine/wav/sound.wav") bytes under Wine" || fail "--wav differs under Wine"
play "$place/wine/capture" "$work/golden/$first" win --capture "game.mp4"
if [ "$(cat "$place/wine/capture/status")" = 8 ] && grep -q 'Linux build' "$place/wine/capture/err.txt" &&
   [ ! -e "$place/wine/capture/game.mp4" ]; then
  pass "--capture says that videos are made by the Linux build (8)"
else
  fail "--capture under Wine: status $(cat "$place/wine/capture/status"): $(cat "$place/wine/capture/err.txt")"
fi

# The console: help on stdout, a bad option refused.
win --help >"$work/help.txt" 2>&1 || true
grep -q -- '--headless' "$work/help.txt" && pass "--help prints under Wine" || fail "--help printed: $(head -c 300 "$work/help.txt")"
v=0
win --no-such-option >/dev/null 2>&1 || v=$?
[ "$v" -eq 2 ] && pass "a bad option is status 2" || fail "a bad option gave $v"

# The settings through a name outside ASCII: read, overridden, written back.
printf 'mute = yes\n' >"$place/é.conf"
v=0
(cd "$place" && win --config "é.conf" --scale 4 --write-config >/dev/null 2>&1) || v=$?
if [ "$v" -eq 0 ] && grep -q '^scale = 4 ' "$place/é.conf" && grep -qE '^mute = yes( |$)' "$place/é.conf"; then
  pass "--write-config writes é.conf with the file's and the command line's settings"
else
  fail "--write-config to é.conf under Wine: status $v"
fi

# The window on Xvfb: the intro as the native window shows it. Wine draws
# through its own blits, which may round a colour channel by one step: the
# pictures must agree within that everywhere.
# A display of its own: Xvfb picks a free number and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy
mkdir -p "$place/window"
shot() { (cd "$place/window" && "$here/windows/shoot_window.sh" "$@") || { echo "($2: no still intro)" >&2; return 1; }; }
# The shots are named into this folder, where both games claim their names.
if shot "$work/native-intro.png" "$native/soruk" --shots . && shot "$work/wine-intro.png" wine "$game/soruk.exe" --shots .; then
  off=$(compare -metric AE -fuzz 0.5% "$work/native-intro.png" "$work/wine-intro.png" null: 2>&1 || true)
  if [ "$off" = 0 ]; then
    pass "the window under Wine shows the native intro (every pixel within one step of 255)"
  else
    fail "the window's intro under Wine differs from the native one in $off pixels"
  fi
  [ -z "${SORUK_WINDOWS_SHOTS:-}" ] || cp "$work/native-intro.png" "$work/wine-intro.png" "$SORUK_WINDOWS_SHOTS/"
  # F12 in each: the native game took the first name, and the game under
  # Wine passed over it to the next, with the same picture of the screen.
  w="$place/window"
  if [ -f "$w/soruk-0001.png" ] && [ -f "$w/soruk-0002.png" ] && [ ! -e "$w/soruk-0003.png" ] &&
     [ "$(compare -metric AE "$w/soruk-0001.png" "$w/soruk-0002.png" null: 2>&1 || true)" = 0 ]; then
    pass "F12 under Wine saves soruk-0002.png beside the native soruk-0001.png, the same picture"
  else
    fail "F12's shots: $(cd "$w" && ls soruk-*.png 2>/dev/null | tr '\n' ' ')"
  fi
  # Without --shots, a shot goes to SORUK in the Pictures folder Windows names, not here.
  mkdir -p "$place/default"
  (cd "$place/default" && "$here/windows/shoot_window.sh" "$work/default-intro.png" wine "$game/soruk.exe") || true
  found=$(find -L "$WINEPREFIX/drive_c/users" "$HOME" -path '*/Pictures/SORUK/soruk-0001.png' 2>/dev/null | head -n 1)
  if [ -n "$found" ] && [ -z "$(ls -A "$place/default")" ]; then
    pass "F12 under Wine saves into the Pictures folder's SORUK (${found#"$WINEPREFIX"/}), nothing where it started"
  else
    fail "F12 under Wine without --shots: [$found], here: $(ls -A "$place/default" | tr '\n' ' ')"
  fi
else
  fail "no intro in a window (native or under Wine)"
fi

# The help of the Windows build: the native options but the videos, in the
# same groups, with the Windows folders and without the video keys.
listed() {
  tr -d '\r' <"$1" | awk '/^  -/ { s = substr($0, 3); i = index(s, "  "); if (i) s = substr(s, 1, i - 1)
                                   n = split(s, a, ", "); for (k = 1; k <= n; k++) { split(a[k], w, " "); print w[1] } }' | sort
}
"$native/soruk" --help >"$work/native-help.txt"
want=$(listed "$work/native-help.txt" | grep -v -x -e --capture -e --capture-scale -e --capture-from -e --capture-encoders -e --videos)
if [ "$(listed "$work/help.txt")" = "$want" ] && [ -n "$want" ]; then
  pass "--help under Wine lists every option but the video ones, each once"
else
  fail "--help under Wine lists: $(listed "$work/help.txt" | tr '\n' ' ')"
fi
missing=
for w in 'Play:' 'Window:' 'Replays and scores:' 'Testing:' '%APPDATA%\soruk\soruk.conf' '%LOCALAPPDATA%\soruk' 'F12'; do
  grep -qF -- "$w" "$work/help.txt" || missing="$missing [$w]"
done
for w in 'Video:' 'F10' 'F9' '~/.' 'XDG_' '{false}' 'INT'; do
  ! grep -qF -- "$w" "$work/help.txt" || missing="$missing [not $w]"
done
[ -z "$missing" ] && pass "--help under Wine names the Windows folders and no video" || fail "--help under Wine:$missing"

# soruk.exe carries the game's icon: its icon images are those of the .ico
# the native build painted, size for size.
ico=$native/generated/soruk.ico
ico_sizes=$(for i in $(seq 0 $(($(od -An -tu2 -j4 -N2 "$ico") - 1))); do
  od -An -tu4 -j $((6 + 16 * i + 8)) -N4 "$ico"; done | tr -d ' ' | sort -n | paste -sd ' ')
exe_sizes=$(x86_64-w64-mingw32-objdump -p "$game/soruk.exe" |
  awk '/^[0-9a-f]+   Entry: ID: / { type = $4 } /Leaf:/ && type == "0x000003," { sub(",", "", $6); print $6 }' |
  while read -r hex; do echo $((16#${hex#0x})); done | sort -n | paste -sd ' ')
if [ -n "$ico_sizes" ] && [ "$exe_sizes" = "$ico_sizes" ] &&
   x86_64-w64-mingw32-objdump -p "$game/soruk.exe" | grep -qE '^[0-9a-f]+   Entry: ID: 0x00000e,'; then
  pass "soruk.exe carries the game's icon ($ico_sizes bytes)"
else
  fail "soruk.exe's icons: [$exe_sizes], the .ico's: [$ico_sizes]"
fi

# The zip's copyright is its own: the game for Windows and the licences of
# the libraries it carries.
c=$(tr -d '\r' <"$game/COPYRIGHT.txt")
if grep -q 'SORUK for Windows' <<<"$c" && ! grep -q 'for Linux' <<<"$c" && grep -q 'Sam Lantinga' <<<"$c" &&
   grep -q 'PNG Reference Library License' <<<"$c" && grep -q 'Jean-loup Gailly' <<<"$c" &&
   grep -q 'mingw-w64 project' <<<"$c"; then
  pass "COPYRIGHT.txt is the Windows build's, with SDL's, libpng's, zlib's and winpthreads' licences"
else
  fail "COPYRIGHT.txt: $(head -c 200 <<<"$c")"
fi

[ "$failures" -eq 0 ] || { echo "$failures Windows checks failed" >&2; exit 1; }
echo "The Windows build plays as the native one."
