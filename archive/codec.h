// SPDX-License-Identifier: MIT
// The decoders' parts, inside the archive library: one bit reader, one canonical-Huffman
// decoder, one window with the LZ copy, and the two decoders built from them (deflate's
// inflate, and LZH's -lh5-, -lh6- and -lh7-), with the CRCs. Not installed.
#ifndef D88ARCHIVE_CODEC_H
#define D88ARCHIVE_CODEC_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace d88archive {

extern const std::uint32_t kCrc32Table[4][256];
extern const std::uint16_t kCrc16Table[256];

// The running CRC-32 (start and finish with 0): crc = Crc32(crc, bytes, count).
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
// The running CRC-16 of LZH (start with 0).
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

// Bytes of a file from an offset on, at most a limit of them, read through one static
// buffer. Past the limit or the file's end it hands out zeros and remembers that it did.
class ByteSource {
public:
    void Start(std::FILE* file, std::uint64_t offset, std::uint64_t limit);
    // The next byte, or 0 past the end (and Overrun from then on).
    std::uint8_t Next()
    {
        if (at == end && !Refill()) {
            ++pastEnd;
            return 0;
        }
        return *at++;
    }
    // Bytes handed out, real ones only.
    std::uint64_t Taken() const { return taken - static_cast<std::uint64_t>(end - at); }
    std::uint64_t PastEnd() const { return pastEnd; }
    bool ReadFailed() const { return failed; }

private:
    bool Refill();
    std::FILE* file = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t remaining = 0;
    std::uint64_t taken = 0;  // bytes read into the buffer so far
    std::uint64_t pastEnd = 0;
    const std::uint8_t* at = nullptr;
    const std::uint8_t* end = nullptr;
    bool failed = false;
};

// Bits of a ByteSource, in deflate's order (each byte's lowest bit first) or in LZH's
// (its highest bit first). Peek(n) gives the next n bits as a code: in LZH's order the
// first bit is the highest, in deflate's the lowest, as each format packs its fields.
class BitReader {
public:
    void Start(ByteSource& source, bool highBitFirst);
    std::uint32_t Peek(int n)
    {
        if (count < n) {
            Fill();
        }
        return highFirst ? static_cast<std::uint32_t>(buffer >> (64 - n))
                         : static_cast<std::uint32_t>(buffer & ((1ull << n) - 1));
    }
    void Drop(int n)
    {
        if (highFirst) {
            buffer <<= n;
        } else {
            buffer >>= n;
        }
        count -= n;
    }
    // Up to 24 bits.
    std::uint32_t Get(int n)
    {
        if (n == 0) {
            return 0;
        }
        const std::uint32_t value = Peek(n);
        Drop(n);
        return value;
    }
    // Drops the bits up to the next byte boundary.
    void AlignToByte() { Drop(count % 8); }
    // True once a bit past the source's real bytes has been used.
    bool Overrun() const { return static_cast<std::uint64_t>(count) < source->PastEnd() * 8; }
    // The source's bytes used so far, after AlignToByte: where the stream ended.
    std::uint64_t BytesUsed() const
    {
        const std::uint64_t held = static_cast<std::uint64_t>(count / 8);
        const std::uint64_t made = source->PastEnd();
        return source->Taken() - (held > made ? held - made : 0);
    }
    const ByteSource& Source() const { return *source; }

private:
    void Fill();
    ByteSource* source = nullptr;
    std::uint64_t buffer = 0;
    int count = 0;
    bool highFirst = false;
};

// A canonical Huffman code of up to 16 bits and kMaxSymbols symbols, decoded through a
// table of its codes of up to kFastBits bits and, for longer ones, code length by code
// length. Lengths of 0 are unused symbols; a code of one symbol of length 0 (LZH's
// constant tables) decodes to it without reading a bit.
class Huffman {
public:
    static constexpr int kMaxSymbols = 512;
    static constexpr int kMaxLength = 16;
    static constexpr int kFastBits = 10;
    // False for an over-subscribed set of lengths; an incomplete code is taken, and
    // its unused codes decode as -1.
    bool Build(const std::uint8_t* lengths, int symbols, bool highBitFirst);
    void BuildConstant(int symbol);
    // The next symbol, or -1 for a code that stands for none.
    int Decode(BitReader& bits)
    {
        if (constant >= 0) {
            return constant;
        }
        const std::uint16_t entry = fast[bits.Peek(kFastBits)];
        if (entry != 0) {
            bits.Drop(entry & 31);
            return entry >> 5;
        }
        return DecodeSlowly(bits);
    }

private:
    int DecodeSlowly(BitReader& bits);
    std::uint16_t fast[1 << kFastBits];  // symbol << 5 | length; 0: not in the table
    std::uint16_t counts[kMaxLength + 1];
    std::uint16_t symbols[kMaxSymbols];  // in canonical order
    int constant = -1;
};

// Where decoded bytes go: false stops the decoding (a limit, a failed write, or all that
// was wanted).
using Sink = bool (*)(void* context, const std::uint8_t* bytes, std::size_t count);

// The last 64 KiB of output, handed to the sink each time it fills and at the end.
class Window {
public:
    static constexpr std::uint32_t kSize = 1u << 16;
    // `fill` is the byte that stands before the output's first (LZH starts from spaces).
    void Start(Sink sink, void* context, std::uint8_t fill);
    bool Put(std::uint8_t byte)
    {
        bytes[position++] = byte;
        ++total;
        return position < kSize || Flush();
    }
    // The LZ copy: `length` bytes from `distance` back (1 to kSize). False when the
    // sink stopped.
    bool Copy(std::uint32_t distance, std::uint32_t length);
    // Hands the bytes not yet handed out to the sink.
    bool Flush();
    std::uint64_t Total() const { return total; }

private:
    Sink sink = nullptr;
    void* context = nullptr;
    std::uint8_t* bytes = nullptr;
    std::uint32_t position = 0;
    std::uint32_t flushed = 0;  // bytes of the window already handed out
    std::uint64_t total = 0;
};

enum class DecodeResult : std::uint8_t {
    kDone,
    kBadData,     // a code or a block that the format does not allow
    kCutOff,      // the data ended before the stream did
    kStopped,     // the sink stopped it
    kReadFailed,  // the file could not be read
};

// Inflates one deflate stream into the window; the bits stand behind it on kDone.
DecodeResult Inflate(BitReader& bits, Window& window);
// Decodes LZH data of -lh5- (13 dictionary bits), -lh6- (15) or -lh7- (16) until `size`
// bytes came out.
DecodeResult DecodeLzh(BitReader& bits, Window& window, int dictionaryBits, std::uint64_t size);

}  // namespace d88archive

#endif
