// SPDX-License-Identifier: MIT
// Archives written byte by byte for the tests, in the forms that no archiver makes: zip
// records that point at one local header, deflate streams of empty blocks and of long
// runs of zeros, gzip names of any length, tar members by the hundred. Each is small
// enough to build in memory; the CRCs are the archive room's own.
#ifndef D88CUT_TESTS_ARCHIVE_FORMS_H
#define D88CUT_TESTS_ARCHIVE_FORMS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/codec.h"

namespace archive_forms {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline std::uint32_t Crc(const Bytes& bytes)
{
    return d88archive::Crc32(0, bytes.data(), bytes.size());
}

// Deflate's bits, each field's lowest bit first; Huffman codes highest bit first.
class Bits {
public:
    void Field(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            Bit((value >> i) & 1);
        }
    }
    void Code(std::uint32_t code, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            Bit((code >> i) & 1);
        }
    }
    Bytes Done()
    {
        if (used > 0) {
            out.push_back(byte);
            used = 0;
            byte = 0;
        }
        return out;
    }

private:
    void Bit(std::uint32_t bit)
    {
        byte = static_cast<std::uint8_t>(byte | bit << used);
        if (++used == 8) {
            out.push_back(byte);
            used = 0;
            byte = 0;
        }
    }
    Bytes out;
    std::uint8_t byte = 0;
    int used = 0;
};

// A deflate stream: `emptyBlocks` empty fixed blocks, then `data` in stored blocks.
inline Bytes Deflated(const Bytes& data, std::size_t emptyBlocks)
{
    Bits bits;
    for (std::size_t i = 0; i < emptyBlocks; ++i) {
        bits.Field(0, 1);
        bits.Field(1, 2);
        bits.Code(0, 7);  // end of block
    }
    Bytes stream;
    std::size_t at = 0;
    for (;;) {
        const std::size_t piece = data.size() - at < 65535 ? data.size() - at : 65535;
        const bool last = at + piece == data.size();
        bits.Field(last ? 1 : 0, 1);
        bits.Field(0, 2);
        const Bytes head = bits.Done();
        bits = Bits();
        stream.insert(stream.end(), head.begin(), head.end());
        Put16(stream, static_cast<std::uint32_t>(piece));
        Put16(stream, static_cast<std::uint32_t>(piece ^ 0xFFFF));
        stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + piece));
        if (last) {
            return stream;
        }
        at += piece;
    }
}

// A fixed block of `count` zero bytes (a literal, then copies of 258 from distance 1),
// and its CRC-32: a small stream that inflates long.
inline Bytes DeflatedZeros(std::uint64_t count, std::uint32_t& crc)
{
    Bits bits;
    bits.Field(1, 1);
    bits.Field(1, 2);
    bits.Code(0x30, 8);  // literal 0
    std::uint64_t made = 1;
    while (count - made >= 258) {
        bits.Code(0xC5, 8);  // length 258: symbol 285
        bits.Code(0, 5);     // distance 1
        made += 258;
    }
    while (made < count) {
        bits.Code(0x30, 8);
        ++made;
    }
    bits.Code(0, 7);
    static const Bytes zeros(1 << 16, 0);
    crc = 0;
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t piece =
            left < zeros.size() ? static_cast<std::size_t>(left) : zeros.size();
        crc = d88archive::Crc32(crc, zeros.data(), piece);
        left -= piece;
    }
    return bits.Done();
}

struct ZipEntry {
    std::string name;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint16_t method;  // 0 stored, 8 deflate
    Bytes packed;
};

inline ZipEntry Stored(const std::string& name, const Bytes& data)
{
    return {name, Crc(data), static_cast<std::uint32_t>(data.size()), 0, data};
}

inline ZipEntry Deflate(const std::string& name, const Bytes& data, std::size_t emptyBlocks = 0)
{
    return {name, Crc(data), static_cast<std::uint32_t>(data.size()), 8,
            Deflated(data, emptyBlocks)};
}

// A zip of the entries, and `sharers` central records more, named NAME1, NAME2, ...,
// that point at the first entry's local header.
inline Bytes Zip(const std::vector<ZipEntry>& entries, int sharers = 0)
{
    Bytes out;
    Bytes directory;
    std::vector<std::uint32_t> offsets;
    for (const ZipEntry& entry : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, entry.method);
        Put32(out, 0);
        Put32(out, entry.crc);
        Put32(out, static_cast<std::uint32_t>(entry.packed.size()));
        Put32(out, entry.size);
        Put16(out, static_cast<std::uint32_t>(entry.name.size()));
        Put16(out, 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.packed.begin(), entry.packed.end());
    }
    auto record = [&](const ZipEntry& entry, const std::string& name, std::uint32_t offset) {
        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, entry.method);
        Put32(directory, 0);
        Put32(directory, entry.crc);
        Put32(directory, static_cast<std::uint32_t>(entry.packed.size()));
        Put32(directory, entry.size);
        Put16(directory, static_cast<std::uint32_t>(name.size()));
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        record(entries[i], entries[i].name, offsets[i]);
    }
    for (int i = 1; i <= sharers; ++i) {
        record(entries[0], entries[0].name + std::to_string(i), offsets[0]);
    }
    const std::uint32_t count =
        static_cast<std::uint32_t>(entries.size()) + static_cast<std::uint32_t>(sharers);
    const std::uint32_t start = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    Put32(out, 0x06054B50);
    Put32(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, start);
    Put16(out, 0);
    return out;
}

// A gzip member of `data`, with the name `name` (none when empty).
inline Bytes Gzip(const Bytes& data, const std::string& name, std::size_t emptyBlocks = 0)
{
    Bytes out = {0x1F, 0x8B, 8, static_cast<std::uint8_t>(name.empty() ? 0 : 0x08), 0, 0, 0,
                 0,    0,    3};
    if (!name.empty()) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    const Bytes packed = Deflated(data, emptyBlocks);
    out.insert(out.end(), packed.begin(), packed.end());
    Put32(out, Crc(data));
    Put32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

// A ustar archive of the members, with its two end blocks.
inline Bytes Tar(const std::vector<std::pair<std::string, Bytes>>& members)
{
    Bytes out;
    for (const auto& [name, data] : members) {
        Bytes header(512, 0);
        std::snprintf(reinterpret_cast<char*>(header.data()), 100, "%s", name.c_str());
        std::snprintf(reinterpret_cast<char*>(header.data()) + 100, 8, "0000644");
        std::snprintf(reinterpret_cast<char*>(header.data()) + 124, 12, "%011llo",
                      static_cast<unsigned long long>(data.size()));
        header[156] = '0';
        std::snprintf(reinterpret_cast<char*>(header.data()) + 257, 8, "ustar");
        header[263] = '0';
        header[264] = '0';
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i) {
            sum += (i >= 148 && i < 156) ? ' ' : header[i];
        }
        std::snprintf(reinterpret_cast<char*>(header.data()) + 148, 8, "%06o", sum);
        header[155] = ' ';
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 511) / 512 * 512, 0);
    }
    out.resize(out.size() + 1024, 0);
    return out;
}

}  // namespace archive_forms

#endif
