#!/usr/bin/env bash
# The browser build's figures: every file the page loads, raw and gzipped, and
# in Chromium the time to the first picture and to the intro, the frame rate
# and the sound's gaps in real time, a fast replay's speed, and the CPU of the
# still intro and of play beside a bare 70 Hz canvas page.
#   bench/web.sh [BUILD_WEB]      (scripts/web.sh builds it; tests/web's npm ci gives Playwright)
set -euo pipefail
cd "$(dirname "$0")/.."
web=${1:-build/web}
[ -f "$web/index.html" ] || scripts/web.sh
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

total=0
printf '%-24s %9s %9s\n' file bytes gzipped
while IFS= read -r f; do
  raw=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  total=$((total + gz))
  printf '%-24s %9d %9d\n' "${f#"$web"/}" "$raw" "$gz"
done < <(find "$web" -type f | sort)
printf '%-24s %9s %9d  (%d.%d KB; the aim is under 200 KB)\n' total '' "$total" $((total / 1024)) $((total % 1024 * 10 / 1024))

node bench/web_bench.mjs "$web"
