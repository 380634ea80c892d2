#!/usr/bin/env bash
# Sets up what is missing, checks the format, builds with warnings as errors,
# and runs every test: the release build, the browser build, the Windows build
# under Wine, the ASan + UBSan build, the fresh
# Debian 12 stage (as root) and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/format.sh --check
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake --preset ci-release >/dev/null
cmake --build --preset ci-release -j "$jobs"
ctest --preset ci-release -j "$jobs"

# The browser build, played in Debian's Chromium against the native build.
node --test tests/web/unit/
scripts/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/web_test.mjs build/web build/ci-release

# The Windows build (MinGW-w64, its libraries from Debian's sources), played
# under Wine against the native build.
SORUK_NATIVE_BUILD=build/ci-release SORUK_WINDOWS_WERROR=ON scripts/windows.sh
tests/windows_test.sh build/ci-release build/windows/soruk-*-windows-x64.zip

cmake --preset ci-debug >/dev/null
cmake --build --preset ci-debug -j "$jobs"
ctest --preset ci-debug -j "$jobs"

# The README's commands and the package on a fresh Debian 12 root.
tests/fresh_debian_test.sh

fuzz/run.sh "${SORUK_FUZZ_SECONDS:-60}"
echo "All tests passed."
