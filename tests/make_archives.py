#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Archives that the archivers on the machine do not make, for the archive tests, with
# Python's zipfile and zlib as the reference:
#   sjis-zip OUT NAME=FILE...     zip entries whose names are Shift_JIS, UTF-8 flag clear
#   utf8-zip OUT NAME=FILE...     the same names stored as UTF-8, flag set
#   unicode-path-zip OUT CRC-OK NAME=FILE   a Shift_JIS name with the 0x7075 field
#   lzh OUT METHOD NAME=FILE...   level-0 LZH of -lh0- data (or another method's name)
#   stream-zip OUT NAME=FILE...   entries written to a pipe: stored and deflate in turn,
#                                 each with its sizes in a data descriptor behind its data
#   bomb-zip OUT MIB COUNT        COUNT deflate entries of MIB MiB of zeros, each
#                                 declaring 1,000 bytes
# A NAME is given as UTF-8 and written as Shift_JIS (code page 932) unless said otherwise.
import struct
import sys
import zipfile
import zlib


def pairs(args):
    for arg in args:
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            yield name, f.read()


class ShiftJisName(zipfile.ZipInfo):
    """An entry whose name field holds the name's Shift_JIS bytes, without the UTF-8
    flag, as archivers on Japanese Windows write it."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp932"), self.flag_bits & ~0x800


def sjis_zip(out, args, utf8=False):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in pairs(args):
            info = zipfile.ZipInfo(name) if utf8 else ShiftJisName(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def unicode_path_zip(out, crc_ok, arg):
    (name, data), = pairs([arg])
    stored = name.encode("cp932")
    crc = zlib.crc32(stored) ^ (0 if crc_ok == "1" else 1)
    utf8 = name.encode("utf-8")
    info = ShiftJisName(name)
    info.extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, crc) + utf8
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr(info, data)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh(out, method, args):
    with open(out, "wb") as f:
        for name, data in pairs(args):
            raw = name.encode("cp932")
            body = (method.encode("ascii") + struct.pack("<II", len(data), len(data)) +
                    struct.pack("<I", 0) + bytes([0x20, 0, len(raw)]) + raw +
                    struct.pack("<H", crc16(data)))
            f.write(bytes([len(body), sum(body) & 0xFF]) + body + data)
        f.write(b"\0")


class Pipe:
    """A file that cannot seek, as a pipe is: zipfile then writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def write(self, data):
        return self.f.write(data)

    def flush(self):
        self.f.flush()

    def tell(self):
        raise OSError("a pipe")

    def seekable(self):
        return False


def stream_zip(out, args):
    with open(out, "wb") as f, zipfile.ZipFile(Pipe(f), "w") as z:
        for i, (name, data) in enumerate(pairs(args)):
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED
            with z.open(info, "w") as entry:
                entry.write(data)


def bomb_zip(out, mib, count):
    squeeze = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = bytes(1 << 20)
    packed = b"".join(squeeze.compress(block) for _ in range(int(mib))) + squeeze.flush()
    crc = 0
    for _ in range(int(mib)):
        crc = zlib.crc32(block, crc)
    locals_, central, offset = [], [], 0
    for i in range(int(count)):
        name = ("bomb%d.d88" % i).encode()
        fields = struct.pack("<HHHHHIIIHH", 20, 0, 8, 0, 0, crc, len(packed), 1000, len(name), 0)
        local = struct.pack("<I", 0x04034B50) + fields + name + packed
        central.append(struct.pack("<IH", 0x02014B50, 20) + fields +
                       struct.pack("<HHHII", 0, 0, 0, 0, offset) + name)
        locals_.append(local)
        offset += len(local)
    directory = b"".join(central)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(central), len(central), len(directory),
                      offset, 0)
    with open(out, "wb") as f:
        f.write(b"".join(locals_) + directory + end)


def main():
    command, out, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    if command == "sjis-zip":
        sjis_zip(out, rest)
    elif command == "utf8-zip":
        sjis_zip(out, rest, utf8=True)
    elif command == "unicode-path-zip":
        unicode_path_zip(out, rest[0], rest[1])
    elif command == "lzh":
        lzh(out, rest[0], rest[1:])
    elif command == "stream-zip":
        stream_zip(out, rest)
    elif command == "bomb-zip":
        bomb_zip(out, rest[0], rest[1])
    else:
        sys.exit("unknown command " + command)


main()
