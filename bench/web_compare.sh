#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The page against the native binary, in one run: the extraction of the six-disk and the
# 64-disk benchmark image in d88cut.html (headless Chromium, from file://; from the file
# handed over to the last link shown, the page's load left out) and by the native
# d88cut, as a ratio; and the weight of the page. Prints Markdown for
# docs/performance.md.
#
#   bench/web_compare.sh [BUILD_DIR] [WEB_BUILD_DIR]   (defaults: build-bench, build-web;
#                                                       ROUNDS=21 by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
web=${2:-$root/build-web}
rounds=${ROUNDS:-21}

missing=()
dpkg -s libbenchmark-dev >/dev/null 2>&1 || missing+=(libbenchmark-dev)
command -v emcmake >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || [ -x /usr/bin/chromium ] || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet() {  # command...: its output only when it fails
  "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
}
quiet cmake -S "$root" -B "$build" -DD88CUT_BENCH=ON -DBUILD_TESTING=OFF
quiet cmake --build "$build" -j4 --target d88cut d88cut-bench-image
quiet emcmake cmake -S "$root" -B "$web"
quiet cmake --build "$web" -j4 --target d88cut-page

"$build/bench/d88cut-bench-image" "$work/six.d88" 6
"$build/bench/d88cut-bench-image" "$work/sixty-four.d88" 64

page=$web/d88cut.html
bytes=$(stat -c %s "$page")
echo "Page and native d88cut side by side, medians of $rounds interleaved rounds:"
echo
node "$root/bench/web_bench.mjs" "$page" "$root/web/package.json" "$build/d88cut" "$rounds" \
  "$work/six.d88" "$work/sixty-four.d88"
echo
awk -v b="$bytes" 'BEGIN { printf "Weight of d88cut.html: %d bytes (%.1f KiB), %.0f %% of 256 KiB.\n", b, b / 1024, b / 2621.44 }'
