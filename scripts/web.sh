#!/usr/bin/env bash
# Builds the game for the browser into build/web (index.html, soruk.js,
# soruk.wasm, IMAGES/): any static web server can host that folder.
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

# The pictures are painted by the art tool, a native program.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target soruk_images

# The web preset's toolchain file (cmake/emscripten.cmake) brings in Emscripten.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs" --target soruk

out=build/web
rm -rf "$out"
mkdir -p "$out/IMAGES"
cp build/web-build/soruk.js build/web-build/soruk.wasm "$out/"
cp build/release/IMAGES/*.PCX "$out/IMAGES/"
pictures=$(cd "$out/IMAGES" && ls -- *.PCX | sed 's/.*/"&"/' | paste -sd, -)
sed "s|/\*PICTURES\*/|$pictures|" host/web/index.html >"$out/index.html"
echo "Built $out ($(du -sk "$out" | cut -f1) KB)"

if [ "$serve" -eq 1 ]; then
  echo "Serving http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
