#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The large forms of archives that no archiver makes, each timed against the same
# program on the plain 64-disk image: a zip of 1,000 and of 10,000 central records over
# one local header, 21 MiB of empty deflate blocks as a zip and as a .gz, 880,000 empty
# LZH entries, a 23 MB chain of 3-byte LZH extension headers, a .tar.gz of 40 samples,
# a gzip name of 200,000 bytes. A form passes when its run takes at most 10 times the
# plain image's, or, where the archive is mostly inflation, twice `unzip -p` (or
# `gzip -dc`) of it plus the plain image's time. The status and the last message of
# each run are shown beside the time.
#   bench/hostile_compare.sh [BUILD_DIR]      (default: build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DD88CUT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target d88cut d88info d88cut-bench-image sample-image >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/d88cut-bench-image" "$work/d64.d88" 64
python3 - "$build/sample.d88" "$work" <<'PY'
import gzip, io, struct, sys, tarfile, zlib
sample, out = open(sys.argv[1], "rb").read(), sys.argv[2]
def zip_of(entries, sharers=0):
    body, directory = b"", b""
    for name, data, method, packed in entries:
        crc = zlib.crc32(data)
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc,
                                 len(packed), len(data), len(name), 0, 0, 0, 0, 0, len(body)) + name
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(packed),
                            len(data), len(name), 0) + name + packed
    name, data, method, packed = entries[0]
    for i in range(sharers):
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0,
                                 zlib.crc32(data), len(packed), len(data), len(name) + 5, 0, 0,
                                 0, 0, 0, 0) + name + b"%05d" % i
    count = len(entries) + sharers
    return body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count,
                                          len(directory), len(body), 0)
def deflated(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
def write(name, data):
    open(out + "/" + name, "wb").write(data)
write("overlap1000.zip", zip_of([(b"disk", sample, 0, sample)], 999))
write("overlap10000.zip", zip_of([(b"disk", sample, 0, sample)], 9999))
# Empty fixed blocks, four in five bytes, then a final empty stored block.
empty = bytes([0x02, 0x08, 0x20, 0x80, 0x00]) * ((21 << 20) // 5) + bytes([1, 0, 0, 0xFF, 0xFF])
write("empty.zip", zip_of([(b"empty", b"", 8, empty)]))
write("empty.gz", b"\x1f\x8b\x08\0\0\0\0\0\0\x03" + empty + bytes(8))
write("long-name.gz", b"\x1f\x8b\x08\x08\0\0\0\0\0\x03" + b"n" * 200000 + b"\0" + deflated(sample) +
      struct.pack("<II", zlib.crc32(sample), len(sample)))
tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode="w", format=tarfile.USTAR_FORMAT) as t:
    for i in range(40):
        info = tarfile.TarInfo("disk%02d.d88" % i)
        info.size, info.mtime = len(sample), 0
        t.addfile(info, io.BytesIO(sample))
write("forty.tar.gz", gzip.compress(tar.getvalue(), 9, mtime=0))
table = []
for i in range(256):
    c = i
    for _ in range(8):
        c = c >> 1 ^ 0xA001 if c & 1 else c >> 1
    table.append(c)
crc = 0
for byte in sample:
    crc = crc >> 8 ^ table[(crc ^ byte) & 0xFF]
def lzh(name, data, crc, level=0, extension=b""):
    body = (b"-lh0-" + struct.pack("<IIIBB", len(data) + len(extension), len(data), 0, 0x20, level) +
            bytes([len(name)]) + name + struct.pack("<H", crc) +
            (b"U" + struct.pack("<H", 3) if level == 1 else b""))
    return bytes([len(body), sum(body) & 0xFF]) + body + extension + data
one = lzh(b"a", b"", 0)
write("empties.lzh", one * (22000000 // len(one)) + lzh(b"disk.d88", sample, crc) + b"\0")
links = 23000000 // 3
write("chain.lzh", lzh(b"disk.d88", sample, crc, 1, b"\x7e\x03\x00" * (links - 1) + b"\x7e\0\0") + b"\0")
PY

seconds() {  # the median of five runs of a command, in a directory of its own
  local times=()
  for _ in 1 2 3 4 5; do
    rm -rf "$work/run" && mkdir "$work/run"
    local start end
    start=$(date +%s.%N)
    (cd "$work/run" && "$@" >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
cut=$build/d88cut
info=$build/d88info
plainCut=$(seconds "$cut" "$work/d64.d88")
plainInfo=$(seconds "$info" "$work/d64.d88")
echo "plain 64-disk image: d88cut ${plainCut} s, d88info ${plainInfo} s"
failed=0
form() {  # archive program reference-command-or-empty
  local archive=$1 program=$2 reference=$3 plain bound ours status message
  plain=$([ "$program" = d88cut ] && echo "$plainCut" || echo "$plainInfo")
  bound=$(echo "10 * $plain" | bc)
  if [ -n "$reference" ]; then
    bound=$(echo "b = 2 * $(seconds sh -c "$reference") + $plain; if (b > $bound) b else $bound" | bc)
  fi
  ours=$(seconds "$build/$program" "$work/$archive")
  rm -rf "$work/run" && mkdir "$work/run"
  status=0
  (cd "$work/run" && "$build/$program" "$work/$archive" >/dev/null 2>"$work/err") || status=$?
  message=$(iconv -f SHIFT_JIS -t UTF-8 -c "$work/err" | tail -n 1 | cut -c1-70)
  local verdict=ok
  if [ "$(echo "$ours > $bound" | bc)" = 1 ]; then
    verdict=OVER
    failed=1
  fi
  printf '%-18s %-7s %8s s (bound %8s s) %-4s status %s  %s\n' "$archive" "$program" "$ours" \
    "$bound" "$verdict" "$status" "$message"
}
for program in d88cut d88info; do
  form overlap1000.zip $program ""
  form overlap10000.zip $program ""
  form empty.zip $program "unzip -p '$work/empty.zip'"
  form empty.gz $program "unzip -p '$work/empty.zip'"
  form empties.lzh $program ""
  form chain.lzh $program ""
  form forty.tar.gz $program "gzip -dc '$work/forty.tar.gz'"
  form long-name.gz $program ""
done
exit $failed
