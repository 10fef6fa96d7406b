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
# Small forms of the archives that no archiver makes: zip records that share one local
# header, a stream of empty deflate blocks, a gzip name longer than a header buffer, a
# .tar.gz of hundreds of members, an LZH name of many Shift_JIS characters and a chain
# of small extension headers.
if command -v python3 >/dev/null; then
  python3 - "$archives" "$(ls ./*.d88 | head -n 1)" <<'PY'
import gzip, io, struct, sys, tarfile, zlib
out, image = sys.argv[1], open(sys.argv[2], "rb").read()
def local(name, data, method, packed):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, zlib.crc32(data),
                       len(packed), len(data), len(name), 0) + name + packed
def central(name, data, method, packed, offset):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0,
                       zlib.crc32(data), len(packed), len(data), len(name), 0, 0, 0, 0, 0,
                       offset) + name
def zip_of(entries, sharers=0):
    body, directory = b"", b""
    for name, data, method, packed in entries:
        directory += central(name, data, method, packed, len(body))
        body += local(name, data, method, packed)
    name, data, method, packed = entries[0]
    for i in range(sharers):
        directory += central(name + b"%d" % i, data, method, packed, 0)
    count = len(entries) + sharers
    return body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count,
                                          len(directory), len(body), 0)
def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
# 400 empty fixed blocks (4 in 5 bytes), then a final empty stored block.
empty = bytes([0x02, 0x08, 0x20, 0x80, 0x00]) * 100 + bytes([0x01, 0x00, 0x00, 0xFF, 0xFF])
open(out + "/shared.zip", "wb").write(zip_of([(b"disk.d88", image, 0, image)], 40))
open(out + "/empty-blocks.zip", "wb").write(zip_of([(b"empty", b"", 8, empty),
                                                    (b"disk.d88", image, 8, deflated(image))]))
open(out + "/long-name.gz", "wb").write(b"\x1f\x8b\x08\x08\0\0\0\0\0\x03" + b"n" * 3000 + b"\0" +
                                        deflated(image) + struct.pack("<II", zlib.crc32(image),
                                                                      len(image)))
tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode="w", format=tarfile.USTAR_FORMAT) as t:
    for i in range(300):
        data = image if i == 280 else b"x"
        info = tarfile.TarInfo("m%03d" % i)
        info.size, info.mtime = len(data), 0
        t.addfile(info, io.BytesIO(data))
open(out + "/members.tar.gz", "wb").write(gzip.compress(tar.getvalue(), 9, mtime=0))
def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = crc >> 1 ^ 0xA001 if crc & 1 else crc >> 1
    return crc
def lzh(name, data, level=0, chain=0):
    extension = b"".join(b"\x7e" + struct.pack("<H", 3 if i + 1 < chain else 0)
                         for i in range(chain))
    body = (b"-lh0-" + struct.pack("<IIIBB", len(data) + len(extension), len(data), 0, 0x20,
                                   level) + bytes([len(name)]) + name +
            struct.pack("<H", crc16(data)) + (b"U" + struct.pack("<H", 3 if chain else 0)
                                              if level == 1 else b""))
    return bytes([len(body), sum(body) & 0xFF]) + body + extension + data
sjis = "ディスク".encode("shift_jis") * 9 + b".d88"
open(out + "/long-sjis.lzh", "wb").write(lzh(sjis, image) + b"\0")
open(out + "/chain.lzh", "wb").write(lzh(b"disk.d88", image, 1, 2000) + b"\0")
PY
fi
