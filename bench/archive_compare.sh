#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive room's inflate and LZH decoders against the system's own, side by side:
# every entry of the sample image's archives written to /dev/null by d88archive-cat
# (which extracts each into a temporary file first, as the programs do) and by
# `unzip -p` and `gzip -dc`, run in turn by farm-bench (the ratio taken pair by pair).
# The LZH archives have no native reference on Debian (jlha runs in a Java VM), so
# they are timed beside unzip on the same image.
#   bench/archive_compare.sh [BUILD_DIR]      (default: build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DD88CUT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target d88archive-cat d88cut sample-image >/dev/null
cat=$build/bench/d88archive-cat
cut=$build/d88cut

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/sample.d88" "$work/"
# Four copies of the sample, as a collection of images is zipped.
for n in 1 2 3 4; do cp "$build/sample.d88" "$work/disk$n.d88"; done
(
  cd "$work"
  zip -q -9 sample.zip sample.d88
  zip -q -9 four.zip disk1.d88 disk2.d88 disk3.d88 disk4.d88
  # Sixteen samples in one entry: 32 MiB, enough work per run to time it well.
  for n in $(seq 16); do cat sample.d88; done > big.d88
  zip -q -9 big.zip big.d88
  gzip -9 -c big.d88 > big.d88.gz
  jlha a2o7 big-lh7.lzh big.d88 >/dev/null
  gzip -9 -c sample.d88 > sample.d88.gz
  for m in 5 6 7; do jlha "a2o$m" "sample-lh$m.lzh" sample.d88 >/dev/null; done
)
for archive in sample.zip four.zip sample.d88.gz sample-lh5.lzh sample-lh6.lzh sample-lh7.lzh \
  big.zip big.d88.gz big-lh7.lzh; do
  "$cat" "$work/$archive" | cmp -s - <(case $archive in
    four.zip) cat "$work"/disk[1-4].d88 ;;
    big*) cat "$work/big.d88" ;;
    *) cat "$work/sample.d88" ;;
  esac) || { echo "d88archive-cat: $archive does not give the images back" >&2; exit 1; }
done

cd "$work"
runs=${RUNS:-30}
pair() {  # label ours theirs
  echo "== $1"
  farm-bench -n "$runs" --warmup 3 --vs "sh -c '$3 >/dev/null'" -- sh -c "$2 >/dev/null"
}
pair "sample.zip: d88archive-cat / unzip -p" "$cat sample.zip" "unzip -p sample.zip"
pair "four.zip: d88archive-cat / unzip -p" "$cat four.zip" "unzip -p four.zip"
pair "sample.d88.gz: d88archive-cat / gzip -dc" "$cat sample.d88.gz" "gzip -dc sample.d88.gz"
for m in 5 6 7; do
  pair "sample-lh$m.lzh: d88archive-cat / unzip -p sample.zip" "$cat sample-lh$m.lzh" "unzip -p sample.zip"
done
pair "big.zip: d88archive-cat / unzip -p" "$cat big.zip" "unzip -p big.zip"
pair "big.d88.gz: d88archive-cat / gzip -dc" "$cat big.d88.gz" "gzip -dc big.d88.gz"
pair "big-lh7.lzh: d88archive-cat / unzip -p big.zip" "$cat big-lh7.lzh" "unzip -p big.zip"

# d88cut on the sample in an archive against the plain sample, each run cutting into a
# directory of its own. The bound: the archive's run at most 1.5 times the plain run
# plus the time unzip -p takes, which a ratio of at most 1.5 against "unzip -p, then
# the plain run" keeps (1.5 (plain + unzip) is more than 1.5 plain + unzip). The LZH
# archives are held to the same yardstick, unzip on the same image.
mkdir -p cut-plain cut-archive
pair "d88cut sample.zip / d88cut sample.d88" "cd cut-archive && $cut ../sample.zip" \
  "cd cut-plain && $cut ../sample.d88"
pair "d88cut sample.zip / unzip -p sample.zip, then d88cut sample.d88" \
  "cd cut-archive && $cut ../sample.zip" \
  "unzip -p sample.zip >/dev/null && cd cut-plain && $cut ../sample.d88"
pair "d88cut sample-lh5.lzh / unzip -p sample.zip, then d88cut sample.d88" \
  "cd cut-archive && $cut ../sample-lh5.lzh" \
  "unzip -p sample.zip >/dev/null && cd cut-plain && $cut ../sample.d88"
pair "d88cut sample.d88.gz / gzip -dc sample.d88.gz, then d88cut sample.d88" \
  "cd cut-archive && $cut ../sample.d88.gz" \
  "gzip -dc sample.d88.gz >/dev/null && cd cut-plain && $cut ../sample.d88"
