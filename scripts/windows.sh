#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows and writes
# build/windows/soruk-VERSION-windows-x64.zip: soruk.exe, the window module
# soruk-sdl.dll, SDL2.dll and the compiler's runtime DLLs, IMAGES\, README.txt
# and COPYRIGHT.txt (the game's, and the licences of the libraries it
# carries). SDL2, zlib and libpng are built from Debian's own source packages
# (a deb-src entry for this machine's Debian mirror is added when missing),
# once for each of their versions, under build/windows-deps.
#   scripts/windows.sh
#   SORUK_NATIVE_BUILD=build/ci-release scripts/windows.sh   (the art from that build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
case "${1:-}" in
  -h|--help) sed -n 2,10p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  '') ;;
  *) echo "usage: $0" >&2; exit 2 ;;
esac

scripts/deps.sh windows
jobs=$(nproc)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps=$root/build/windows-deps
prefix=$deps/prefix
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# Debian's sources of the libraries, from the main archive this machine
# installs from (its security archive's mirror need not carry sources).
sources_known() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version: 2\.26\.5'; }
if ! sources_known; then
  list=/etc/apt/sources.list.d/soruk-deb-src.sources
  entries=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:[^\n]*deb/ && !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
    entries=$(awk '$1 == "deb" && !/security/ { $1 = "deb-src"; print }' /etc/apt/sources.list)
    list=/etc/apt/sources.list.d/soruk-deb-src.list
  fi
  [ -n "$entries" ] || { echo "windows.sh: no Debian archive in the apt sources to take the libraries' sources from" >&2; exit 1; }
  echo "Adding the Debian sources' entry $list"
  printf '%s\n' "$entries" | "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update -qq
fi

# The version apt would fetch, e.g. 2.26.5+dfsg-1.
source_version() { apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1; }

# Unpacks Debian's source package $1 (fetching it if it is not here yet) into
# $deps/src and prints the directory.
unpack() {
  local pkg=$1 version=$2 upstream dir
  upstream=${version#*:}; upstream=${upstream%-*}
  (cd "$deps/src" && { ls "${pkg}_${version#*:}.dsc" >/dev/null 2>&1 || apt-get source -qq --download-only "$pkg=$version" >/dev/null; })
  dir=$deps/src/$pkg-$upstream
  rm -rf "$dir"
  (cd "$deps/src" && dpkg-source --no-check -x "${pkg}_${version#*:}.dsc" "$dir" >/dev/null)
  echo "$dir"
}

# Builds $1 when its version (or the toolchain file) changed since the last build.
built() {
  local stamp=$prefix/.built-$1 want
  want="$2 $(sha256sum "$toolchain" | cut -c1-16)"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]
}
mark() { echo "$2 $(sha256sum "$toolchain" | cut -c1-16)" >"$prefix/.built-$1"; }

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
       -DSORUK_WINDOWS_PREFIX="$prefix")

v=$(source_version zlib)
if ! built zlib "$v"; then
  echo "Building zlib $v for Windows"
  src=$(unpack zlib "$v")
  cmake -S "$src" -B "$deps/zlib-build" "${cross[@]}" >/dev/null
  # The static library alone: Debian's sources lack the DLL's resource file.
  cmake --build "$deps/zlib-build" -j "$jobs" --target zlibstatic >/dev/null
  cp "$deps/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$src/zlib.h" "$deps/zlib-build/zconf.h" "$prefix/include/"
  mark zlib "$v"
  rm -f "$prefix/.built-libpng1.6"  # it holds the old zlib's code
fi

v=$(source_version libpng1.6)
if ! built libpng1.6 "$v"; then
  echo "Building libpng $v for Windows"
  src=$(unpack libpng1.6 "$v")
  cmake -S "$src" -B "$deps/libpng-build" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >/dev/null
  cmake --build "$deps/libpng-build" -j "$jobs" >/dev/null
  cmake --install "$deps/libpng-build" >/dev/null
  mark libpng1.6 "$v"
fi

v=$(source_version libsdl2)
if ! built libsdl2 "$v"; then
  echo "Building SDL2 $v for Windows"
  src=$(unpack libsdl2 "$v")
  cmake -S "$src" -B "$deps/sdl2-build" "${cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >/dev/null
  cmake --build "$deps/sdl2-build" -j "$jobs" >/dev/null
  cmake --install "$deps/sdl2-build" >/dev/null
  mark libsdl2 "$v"
fi

# CLI11 is headers alone: Debian's package serves any target.
mkdir -p "$prefix/share/cmake"
rm -rf "$prefix/include/CLI" "$prefix/share/cmake/CLI11"
cp -r /usr/include/CLI "$prefix/include/CLI"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/CLI11"

# The pictures and the icons (the window's, and soruk.exe's .ico) are painted by
# the art tool, a native program: in build/release, or the configured native
# build SORUK_NATIVE_BUILD.
native=${SORUK_NATIVE_BUILD:-$root/build/release}
native=$(cd "$(dirname "$native")" && pwd)/$(basename "$native")
[ -n "${SORUK_NATIVE_BUILD:-}" ] || cmake --preset release >/dev/null
cmake --build "$native" -j "$jobs" --target soruk_images soruk_icon_header soruk_windows_icon

# CI builds it with warnings as errors (SORUK_WINDOWS_WERROR=ON).
# host/win/soruk.rc finds the .ico in the native build's generated files.
cmake --preset windows -DSORUK_NATIVE_BUILD="$native" -DSORUK_WERROR="${SORUK_WINDOWS_WERROR:-OFF}" \
  -DCMAKE_RC_FLAGS="--include-dir=$native/generated" >/dev/null
cmake --build --preset windows -j "$jobs"

version=$(sed -n 's/^project(soruk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=soruk-$version-windows-x64
out=$root/build/windows
stage=$out/$name
rm -rf "$out"
mkdir -p "$stage/IMAGES"
cp build/windows-build/soruk.exe build/windows-build/soruk-sdl.dll "$prefix/bin/SDL2.dll" "$stage/"
cp "$native"/IMAGES/*.PCX "$stage/IMAGES/"
# The compiler's runtime DLLs that the program and its modules name.
gcc=x86_64-w64-mingw32-g++-posix
declare -A seen=()
queue=("$stage"/*.exe "$stage"/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  f=${queue[0]}; queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | awk '/DLL Name:/ { print $3 }'); do
    [ -n "${seen[$dll]:-}" ] && continue
    seen[$dll]=1
    path=$($gcc -print-file-name="$dll")
    if [ "$path" = "$dll" ]; then path=$(ls /usr/x86_64-w64-mingw32/lib/"$dll" 2>/dev/null || true); fi
    if [ -n "$path" ] && [ -f "$path" ] && [ ! -f "$stage/$dll" ]; then
      cp "$path" "$stage/"
      queue+=("$stage/$dll")
    fi
  done
done
# Text for Notepad: CRLF line ends.
sed 's/$/\r/' dist/windows/README.txt >"$stage/README.txt"
# The copyright: the game's, then the licence of each library the folder
# carries, from the very sources it was built from.
licence() {
  local version upstream dir
  version=$(source_version "$1"); upstream=${version#*:}; upstream=${upstream%-*}
  dir=$deps/src/$1-$upstream
  [ -f "$dir/$3" ] || dir=$(unpack "$1" "$version")
  printf '\n%s\n%s\n\n' "------------------------------------------------------------------------------" "$2"
  cat "$dir/$3"
}
{
  cat dist/windows/COPYRIGHT.txt
  licence libsdl2 "SDL2.dll: the zlib licence" LICENSE.txt
  licence libpng1.6 "libpng: the libpng licence" LICENSE
  licence zlib "zlib: the zlib licence" LICENSE
} | sed 's/$/\r/' >"$stage/COPYRIGHT.txt"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll
(cd "$out" && rm -f "$name.zip" && zip -qr -X "$name.zip" "$name")
echo "Built $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KB)"
