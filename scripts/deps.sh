#!/usr/bin/env bash
# Installs the Debian packages that are missing: deps.sh play | package | web | windows | test
set -euo pipefail
play=(g++ cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev libcli11-dev libavcodec-dev libavformat-dev
      libavutil-dev)
package=("${play[@]}" dpkg-dev)
# The browser build; its tests drive Debian's Chromium through playwright-core.
web=(emscripten binaryen nodejs python3)
# The Windows build: MinGW-w64, Wine to run it, the tools that unpack Debian's
# sources of the libraries it needs (the pictures come from the native build).
windows=(g++-mingw-w64-x86-64-posix wine wine64 zip dpkg-dev)
# xfonts-base: SDL draws its error box in the X core fonts.
test=("${package[@]}" "${web[@]}" "${windows[@]}" chromium libgtest-dev libbenchmark-dev libsdl2-image-dev xvfb xauth xdotool x11-apps jwm
      xfonts-base x11-utils imagemagick sox clang-14 libclang-rt-14-dev debootstrap lintian desktop-file-utils appstream man-db file
      clang-format-14 ffmpeg)
case "${1:-play}" in
  play) wanted=("${play[@]}") ;;
  package) wanted=("${package[@]}") ;;
  web) wanted=("${play[@]}" "${web[@]}") ;;
  windows) wanted=("${play[@]}" "${windows[@]}") ;;
  test) wanted=("${test[@]}") ;;
  *) echo "usage: $0 play|package|web|windows|test" >&2; exit 2 ;;
esac
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some builds of nodejs; Debian's own nodejs needs the package.
if [ "${1:-play}" != play ] && [ "${1:-play}" != windows ] && ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
