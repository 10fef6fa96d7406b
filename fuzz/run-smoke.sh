#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang, replays the whole seed corpus through each, then
# fuzzes each for a bounded time (D88CUT_FUZZ_SECONDS, 60 by default). Any crash,
# sanitizer report, leak or timeout fails the script; the input that caused it is kept
# under build-fuzz/smoke/ (D88CUT_FUZZ_BUILD names another build directory).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${D88CUT_FUZZ_SECONDS:-60}
build=${D88CUT_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -B "$build" -DD88CUT_FUZZ=ON -DBUILD_TESTING=OFF -DD88CUT_WERROR=ON
cmake --build "$build" -j4

for target in reader tool info put archive lzh bps; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  # d88put's fuzzer reads the tool's inputs, d88patch's the archives' (zips among them).
  case $target in
    put) seeds="$build/fuzz/seeds/tool" ;;
    bps) seeds="$build/fuzz/seeds/archive" ;;
    *) seeds="$build/fuzz/seeds/$target" ;;
  esac
  work="$build/smoke/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"

  echo "== $target: replaying $(ls "$seeds" | wc -l) seeds"
  "$fuzzer" -timeout=30 -artifact_prefix="$work/artifacts/" "$seeds"/* 2>"$work/replay.log" ||
    { tail -n 60 "$work/replay.log"; exit 1; }

  # The archive fuzzer has tokens of its own; the others take the image's.
  dict=fuzz/d88.dict
  [ -f "fuzz/$target.dict" ] && dict="fuzz/$target.dict"
  echo "== $target: fuzzing for ${seconds}s"
  cp "$seeds"/* "$work/corpus/"
  "$fuzzer" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -dict="$dict" -artifact_prefix="$work/artifacts/" "$work/corpus" 2>"$work/fuzz.log" ||
    { tail -n 60 "$work/fuzz.log"; exit 1; }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/fuzz.log"
done
