#!/usr/bin/env bash
# Builds the game for the browser into build/web (index.html, soruk.js,
# soruk.wasm, IMAGES/, the web app's manifest, icons and service worker): any
# static web server can host that folder.
#   scripts/web.sh             install what is missing, build
#   scripts/web.sh --serve [PORT]   and serve it on 127.0.0.1 (default 8000)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1; if [[ "${2:-}" =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    -h|--help) sed -n 2,5p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: $0 [--serve [PORT]]" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh web
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
# Debian's emcc finds its JavaScript optimiser's modules only here.
export NODE_PATH=/usr/share/nodejs

# The pictures and icons are painted by the art tools, native programs.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target soruk_images soruk_web_icons

# The web preset's toolchain file (cmake/emscripten.cmake) brings in Emscripten.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs" --target soruk

out=build/web
rm -rf "$out"
mkdir -p "$out/IMAGES"
cp build/web-build/soruk.js build/web-build/soruk.wasm host/web/manifest.webmanifest "$out/"
cp build/release/IMAGES/*.PCX "$out/IMAGES/"
for size in 192 512; do cp "build/release/web-icons/${size}x$size/apps/soruk.png" "$out/icon-$size.png"; done
pictures=$(cd "$out/IMAGES" && ls -- *.PCX | sed 's/.*/"&"/' | paste -sd, -)
sed "s|/\*PICTURES\*/|$pictures|" host/web/index.html >"$out/index.html"
# The service worker keeps every file of this build, under a digest of them all.
files=$(cd "$out" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
build=$(cd "$out" && printf '%s\n' "$files" | xargs sha256sum | sha256sum | cut -c1-16)
list=$(printf '%s\n' './' $files | sed 's/.*/"&"/' | paste -sd, -)
sed -e "s|/\*BUILD\*/|$build|" -e "s|/\*FILES\*/|$list|" host/web/sw.js >"$out/sw.js"
echo "Built $out ($(du -sk "$out" | cut -f1) KB)"

if [ "$serve" -eq 1 ]; then
  echo "Serving http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
