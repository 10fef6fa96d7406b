#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive fuzzers' seeds, from small images of the reader's seeds: each in a
# zip (stored and deflate), an LZH archive (-lh5- to -lh7-, header levels 0 to 2), gzip
# and .tar.gz for the intake; the raw data of the LZH entries, behind the LZH fuzzer's
# five bytes of method and size, for the decoder. An archiver that is missing makes no seeds.
#   make_archive_seeds.sh READER_SEEDS ARCHIVE_SEEDS LZH_SEEDS
set -euo pipefail
images=$1
archives=$2
lzh=$3
rm -rf "$archives" "$lzh"
mkdir -p "$archives" "$lzh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Four images of 13 to 40 KB: large enough to compress, small enough to fuzz quickly.
find "$images" -type f -size +12k -size -40k | sort | head -n 4 | while read -r path; do
  cp "$path" "$work/$(basename "$path").d88"
done
cd "$work"
n=0
for image in *.d88; do
  n=$((n + 1))
  if command -v zip >/dev/null; then
    zip -q -0 "$archives/stored$n.zip" "$image"
    zip -q -9 "$archives/deflate$n.zip" "$image"
  fi
  if command -v jlha >/dev/null; then
    level=$((n % 3))
    for method in 5 6 7; do
      jlha "a${level}o$method" "m$method-$n.lzh" "$image" >/dev/null
      cp "m$method-$n.lzh" "$archives/"
    done
  fi
  gzip -c "$image" > "$archives/$n.d88.gz"
  tar czf "$archives/$n.tar.gz" "$image"
done
# The LZH entries' data, from the level-0 and level-1 archives: the method's choice byte
# (0 for -lh5-, 1 for -lh6-, 2 for -lh7-), the size in three bytes, the data.
for archive in m*.lzh; do
  python3 - "$archive" "$lzh/${archive%.lzh}" <<'PY' || true
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[20] in (0, 1):
    size = data[0] + 2
    packed, original = struct.unpack_from("<II", data, 7)
    if data[20] == 1:
        at, ext = size, struct.unpack_from("<H", data, size - 2)[0]
        while ext:
            packed -= ext
            at += ext
            ext = struct.unpack_from("<H", data, at - 2)[0]
        size = at
    choice = {b"-lh5-": 0, b"-lh6-": 1, b"-lh7-": 2}.get(data[2:7])
    if choice is not None and original < 1 << 24:
        open(sys.argv[2], "wb").write(bytes([choice]) + original.to_bytes(3, "little") +
                                      data[size:size + packed])
PY
done
