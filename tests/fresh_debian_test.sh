#!/usr/bin/env bash
# The front door on a fresh Debian 12: a minbase root with git and nothing
# else, made by debootstrap from this machine's archive, and in it, as root,
# from a clone of the commit under test:
#   1. scripts/play.sh plays from the intro into level 1 (SDL's dummy drivers);
#   2. the game it built plays the same keys headless;
#   3. scripts/package.sh writes the package, which lintian and the
#      validators pass (checked from outside);
# and in a second fresh root, which has only what the package pulls in:
#   4. apt-get install ./soruk_VERSION_ARCH.deb;
#   5. the installed game headless, and in a window with the dummy drivers;
#   6. the menu entry's command keeps the scores in the player's data directory.
# Nothing is kept: both roots are made for the run and removed after it, and
# every mount is undone whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh Debian 12 stage: SKIPPED (debootstrap and chroot need root; CI runs as root)"
  exit 0
fi
commit=$(git rev-parse HEAD)
if ! git diff --quiet HEAD; then
  echo "fresh Debian 12 stage: testing commit $commit; uncommitted changes are not in it"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/soruk-fresh.XXXXXX")
unmount_all() {
  local m
  # Deepest first; a busy mount is detached lazily so the removal below is safe.
  for m in $(awk -v w="$work/" 'index($5, w) == 1 {print $5}' /proc/self/mountinfo | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}
cleanup() {
  unmount_all
  if awk -v w="$work/" 'index($5, w) == 1 {found = 1} END {exit !found}' /proc/self/mountinfo; then
    echo "fresh Debian 12 stage: mounts under $work remain; it is not removed" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

SECONDS=0
steps=0
step() {  # step NAME COMMAND...: runs it, prints its time; a failing step shows its output and fails the stage
  local name=$1 start=$SECONDS status log
  shift
  steps=$((steps + 1))
  log=$work/step-$steps.log
  # Not under || : set -e must hold inside the step's functions.
  set +e
  (set -e; "$@") >"$log" 2>&1
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    tail -n 80 "$log"
    printf 'fresh Debian 12 | %-56s FAILED (status %d) after %d s\n' "$name" $status $((SECONDS - start))
    exit 1
  fi
  printf 'fresh Debian 12 | %-56s ok %4d s\n' "$name" $((SECONDS - start))
}

mirror=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 | awk '{print $2}')
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)
include=git
case $mirror in https:*) include=git,ca-certificates ;; esac

make_root() {  # make_root DIR: a minbase Debian 12 that reaches this machine's archive, as this machine does
  local r=$1
  debootstrap --variant=minbase --include="$include" bookworm "$r" "$mirror"
  rm -f "$r/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/*.sources "$r/etc/apt/sources.list.d/" 2>/dev/null ||
    cp /etc/apt/sources.list "$r/etc/apt/"
  cp /etc/apt/apt.conf.d/* "$r/etc/apt/apt.conf.d/" 2>/dev/null || true
  cp /etc/resolv.conf "$r/etc/"
}
enter() {  # enter DIR: proc and dev for the root
  mount -t proc proc "$1/proc"
  mount --rbind /dev "$1/dev"
  mount --make-rslave "$1/dev"
}
# in DIR COMMAND: runs a shell command as root inside, with a clean environment.
in_root() {
  chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash -ec "$2"
}

build_root=$work/build
clean_root=$work/clean
script='until getch
tap enter
until getch
tap enter
until play
down right
wait 30
up right
tap space
wait 20
tap space
wait 60
tap esc
'

step "debootstrap a minbase root" make_root "$build_root"
# The second root is the first as debootstrap left it, before anything is added.
step "copy it for the package" cp -a "$build_root" "$clean_root"
enter "$build_root"
step "clone the commit under test" bash -ec "
  git clone -q --no-hardlinks '$top' '$build_root/root/soruk'
  git -C '$build_root/root/soruk' checkout -q --detach '$commit'"
printf '%s' "$script" >"$build_root/root/intro.script"
step "scripts/play.sh into level 1 and out with Esc" \
  in_root "$build_root" 'cd /root/soruk && scripts/play.sh --input /root/intro.script'
step "the built game headless from a script" in_root "$build_root" '
  cd /root && soruk/build/play/soruk --headless --input intro.script --trace trace.jsonl
  grep -q "\"Level\":1,.*\"NumberOfArrows\":498" trace.jsonl'
step "scripts/package.sh" in_root "$build_root" 'cd /root/soruk && scripts/package.sh'
deb=$(ls "$build_root"/root/soruk/soruk_*_*.deb)
step "lintian $(basename "$deb") (no error, no warning)" lintian --fail-on error,warning "$deb"
step "the package's menu entry, description, manual and icons" bash -ec "
  dpkg-deb -x '$deb' '$work/unpacked'
  tests/desktop_test.sh --files '$work/unpacked'"

enter "$clean_root"
cp "$deb" "$clean_root/root/"
printf '%s' "$script" >"$clean_root/root/intro.script"
cp tests/desktop_test.sh "$clean_root/root/"
step "apt-get install ./$(basename "$deb")" in_root "$clean_root" "
  cd /root && dpkg-query -W -f '\${Package}\n' | sort >before
  apt-get update -qq && apt-get install -y -qq --no-install-recommends ./$(basename "$deb")
  dpkg-query -W -f '\${Package}\n' | sort | comm -13 before - >pulled"
echo "fresh Debian 12 | the package pulled in: $(tr '\n' ' ' <"$clean_root/root/pulled")"
step "the installed game headless" in_root "$clean_root" 'cd /root && /usr/games/soruk --headless --input intro.script'
step "the installed game in a window (dummy drivers)" in_root "$clean_root" \
  'cd /root && /usr/games/soruk --input intro.script'
step "the menu entry's command and the score file" in_root "$clean_root" '/root/desktop_test.sh --installed'
printf 'fresh Debian 12 | %-56s ok %4d s\n' "every step" $SECONDS
