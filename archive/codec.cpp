// SPDX-License-Identifier: MIT
// The bit reader, the canonical-Huffman decoder, the window and the two decoders.
#include "archive/codec.h"

#include "archive/archive_file.h"

#include <cstring>
#if defined(D88_FAULT_PLAN)
#include "d88/d88image.h"
#endif

namespace d88archive {

namespace {

// The one input buffer and the one window: one archive is read at a time.
std::uint8_t inputBuffer[1 << 16];
// Window::Start points its window here and ByteSource::Refill reads into inputBuffer, so starting
// a second source or window overwrites the bytes of the one in use.
std::uint8_t windowBytes[Window::kSize];

}  // namespace

// The inversion on exit is undone by the one on entry, so data may be fed in pieces: pass 0 first,
// then each result into the next call. A count of 0 gives crc back unchanged.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count)
{
    crc = ~crc;
    while (count >= 4) {
        crc ^= static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
        // Four bytes go through in one step. The lowest byte still has three bytes behind it, so
        // it takes table 3, and the highest takes table 0. Assembling the word by shifts keeps the
        // result the same on any byte order and alignment.
        crc = kCrc32Table[3][crc & 0xFF] ^ kCrc32Table[2][(crc >> 8) & 0xFF] ^
              kCrc32Table[1][(crc >> 16) & 0xFF] ^ kCrc32Table[0][crc >> 24];
        bytes += 4;
        count -= 4;
    }
    while (count-- > 0) {
        crc = kCrc32Table[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Unlike Crc32, nothing is inverted, so the running value is itself the result and goes straight
// into the next call.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
    while (count-- > 0) {
        crc = static_cast<std::uint16_t>(kCrc16Table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8));
    }
    return crc;
}

// ---- ByteSource and BitReader ---------------------------------------------------

void ByteSource::Start(std::FILE* from, std::uint64_t start, std::uint64_t limit)
{
    file = from;
    offset = start;
    remaining = limit;
    taken = 0;
    pastEnd = 0;
    // Equal pointers mean an empty buffer. Nothing is read here; the first read or seek error
    // shows up in Refill.
    at = end = inputBuffer;
    failed = false;
}

bool ByteSource::Refill()
{
    if (remaining == 0 || failed) {
        return false;
    }
    const std::size_t want =
        remaining < sizeof inputBuffer ? static_cast<std::size_t>(remaining) : sizeof inputBuffer;
    // The offset is kept here and sought before each read, so other code may move the FILE
    // position between two refills.
    bool placed = SeekTo(file, offset);
#if defined(D88_FAULT_PLAN)
    placed = placed && !d88::ReadFaultDue();
#endif
    const std::size_t got = placed ? std::fread(inputBuffer, 1, want, file) : 0;
    // A short read is accepted and the next refill goes on from the new offset. Only zero bytes
    // end the source: a failed seek or a stream error sets failed, while a plain end of file
    // leaves it false, so that Ended can tell a read error from a cut-off archive. Clearing
    // remaining stops later calls from trying again.
    if (got == 0) {
        failed = !placed || std::ferror(file) != 0;
        remaining = 0;
        return false;
    }
    offset += got;
    remaining -= got;
    taken += got;
    at = inputBuffer;
    end = inputBuffer + got;
    return true;
}

void BitReader::Start(ByteSource& from, bool highBitFirst)
{
    // Only the address is kept, so the source must outlive the reader's use of it.
    source = &from;
    buffer = 0;
    count = 0;
    highFirst = highBitFirst;
}

void BitReader::Fill()
{
    // A whole byte fits as long as count is at most 56, so the loop leaves 57 to 64 bits in the
    // buffer. It has no test for the end of input; the decoders find that out through Overrun().
    while (count <= 56) {
        const std::uint64_t byte = source->Next();
        if (highFirst) {
            // The next bit to take is bit 63 here, and bit 0 in the other order. With 12 bits
            // held, a new byte is shifted by 44 and lands just below them.
            buffer |= byte << (56 - count);
        } else {
            buffer |= byte << count;
        }
        count += 8;
    }
}

// ---- Huffman --------------------------------------------------------------------

bool Huffman::Build(const std::uint8_t* lengths, int symbolCount, bool highBitFirst)
{
    // Undoes an earlier BuildConstant, as the same object is rebuilt block after block. After a
    // false return the tables are partly overwritten and must not be decoded with.
    constant = -1;
    std::memset(counts, 0, sizeof counts);
    std::memset(fast, 0, sizeof fast);
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] > kMaxLength) {
            return false;
        }
        ++counts[lengths[s]];
    }
    counts[0] = 0;
    // Over-subscribed: more codes of some length than the shorter ones leave room for.
    std::int32_t left = 1;
    for (int length = 1; length <= kMaxLength; ++length) {
        // The number of unused codes doubles with each extra bit. Lengths 1, 2, 2 give 1, then 0:
        // a complete code. Lengths 1, 1, 1 give -1 and are refused. A remainder above 0 at the end
        // is accepted, and bit patterns without a symbol then make DecodeSlowly return -1.
        left = left * 2 - counts[length];
        if (left < 0) {
            return false;
        }
    }
    std::uint16_t offsets[kMaxLength + 2];
    // A counting sort: offsets holds where each length's symbols begin, and the next loop fills
    // symbols by length, then by symbol number. Lengths 2, 1, 2 for symbols 0, 1, 2 give the order
    // 1, 0, 2 and the codes 10, 0, 11 for symbols 0, 1, 2.
    offsets[1] = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
        offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + counts[length]);
    }
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] != 0) {
            symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
    }
    // The short codes into the table, canonical code by canonical code.
    std::uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kFastBits; ++length) {
        for (int i = 0; i < counts[length]; ++i, ++index, ++code) {
            // The length sits in the low five bits and the symbol above it. As the length is at
            // least 1, no real entry is 0, and the zeros left by memset mark prefixes without a
            // short code.
            const std::uint16_t entry = static_cast<std::uint16_t>(symbols[index] << 5 | length);
            const int spare = kFastBits - length;
            if (highBitFirst) {
                // The code takes the top bits of the index, so its entries are neighbours: with
                // two spare bits, code 101 fills 10100 to 10111.
                const std::uint32_t first = code << spare;
                for (std::uint32_t k = 0; k < (1u << spare); ++k) {
                    fast[first + k] = entry;
                }
            } else {
                // With the low bit first, the code's first bit arrives in bit 0, so the code is
                // mirrored: 110 is looked up as 011. The spare bits lie above it, which spaces the
                // entries 1 << length apart.
                std::uint32_t reversed = 0;
                for (int b = 0; b < length; ++b) {
                    reversed |= ((code >> b) & 1u) << (length - 1 - b);
                }
                for (std::uint32_t k = 0; k < (1u << spare); ++k) {
                    fast[reversed | k << length] = entry;
                }
            }
        }
        code <<= 1;
    }
    return true;
}

void Huffman::BuildConstant(int symbol)
{
    // Makes a code with a single symbol. The tables keep their old contents, and the next Build
    // sets constant back to -1.
    constant = symbol;
}

// Walks the canonical code one bit at a time, with first as the lowest code of the current length
// and index as the number of symbols with shorter codes. For the sorted symbols 1, 0, 2 with
// lengths 1, 2, 2, the bits 1, 0 fail at length 1, then give code 2, first 2, index 1, and so
// symbol 0. Bits are taken in stream order, so it serves both bit orders.
int Huffman::DecodeSlowly(BitReader& bits)
{
    std::int32_t code = 0;
    std::int32_t first = 0;
    std::int32_t index = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
        code |= static_cast<std::int32_t>(bits.Get(1));
        const std::int32_t count = counts[length];
        if (code - first < count) {
            return symbols[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// ---- Window ---------------------------------------------------------------------

void Window::Start(Sink to, void* with, std::uint8_t fill)
{
    sink = to;
    context = with;
    bytes = windowBytes;
    // Bytes before the start of the output hold the fill value. DecodeLzh lets matches reach them;
    // Inflate refuses such distances.
    std::memset(bytes, fill, kSize);
    position = 0;
    flushed = 0;
    total = 0;
}

// Hands the sink the bytes written since the last flush. When the window is full, position and
// flushed both go back to 0, so a piece handed over is always one unbroken range. With nothing new
// the sink is not called and the result is true; otherwise the sink's answer is returned.
bool Window::Flush()
{
    const std::uint32_t from = flushed;
    const std::uint32_t to = position;
    if (position == kSize) {
        position = 0;
    }
    flushed = position;
    return to == from || sink(context, bytes + from, to - from);
}

bool Window::Copy(std::uint32_t distance, std::uint32_t length)
{
    // The unsigned subtraction may wrap below 0, and the mask brings it back into the window,
    // which needs kSize to be a power of two. Position 5 and distance 10 give kSize - 5.
    std::uint32_t from = (position - distance) & (kSize - 1);
    // Apart and unwrapped, the copy is one move; otherwise byte by byte, which also
    // repeats a short run as the format means it to.
    if (distance >= length && from + length <= kSize && position + length < kSize) {
        // The strict comparison with kSize keeps position below the end, so this path fills no
        // window and needs no flush. A copy that reaches the end goes through Put instead.
        std::memmove(bytes + position, bytes + from, length);
        position += length;
        total += length;
        return true;
    }
    while (length-- > 0) {
        // The byte is read only after the previous one is stored, so distance 1 and length 4 write
        // the last byte four times.
        const std::uint8_t byte = bytes[from];
        from = (from + 1) & (kSize - 1);
        if (!Put(byte)) {
            return false;
        }
    }
    return true;
}

// ---- Inflate --------------------------------------------------------------------

namespace {

// Indexed by symbol - 257. Symbol 266 is index 9: base 13 and one extra bit, so length 13 or 14.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol. Symbol 8 has base 17 and three extra bits, so 17 to 24; the
// largest distance is 24577 + 8191 = 32768.
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block stores the code lengths' own code lengths.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// These three are rebuilt by each dynamic block and shared by the whole file, so two Inflate calls
// must not run at the same time.
Huffman literals;
Huffman distances;
Huffman lengthCode;
// The fixed codes of block type 1, built at their first use and kept.
Huffman fixedLiterals;
Huffman fixedDistances;
bool fixedBuilt = false;

// The first 10 bits of an empty fixed block that is not the last: BFINAL 0, BTYPE 01,
// then the end-of-block code, seven 0 bits. Such a block makes no output.
constexpr std::uint32_t kEmptyFixedBlock = 0x002;

// Names the cause of a stop. The order matters: a failed read also makes the bits run out, so it
// is asked about first, and a bad symbol met after the end of the input counts as cut off, not as
// bad data.
DecodeResult Ended(BitReader& bits, const ByteSource& source)
{
    if (source.ReadFailed()) {
        return DecodeResult::kReadFailed;
    }
    return bits.Overrun() ? DecodeResult::kCutOff : DecodeResult::kBadData;
}

// The parameters hide the file's tables of the same names, so one loop serves fixed and dynamic
// blocks. It returns kDone only at the end-of-block symbol, 256.
DecodeResult InflateCodes(BitReader& bits, const ByteSource& source, Window& window,
                          Huffman& literals, Huffman& distances)
{
    for (;;) {
        if (bits.Overrun()) {
            return Ended(bits, source);
        }
        const int symbol = literals.Decode(bits);
        if (symbol < 256) {
            if (symbol < 0) {
                return Ended(bits, source);
            }
            if (!window.Put(static_cast<std::uint8_t>(symbol))) {
                return DecodeResult::kStopped;
            }
            continue;
        }
        if (symbol == 256) {
            return DecodeResult::kDone;
        }
        const int lengthIndex = symbol - 257;
        // The fixed code gives codes to 288 symbols, so 286 and 287 can be decoded although they
        // have no length; this keeps them out of the tables.
        if (lengthIndex >= 29) {
            return Ended(bits, source);
        }
        const std::uint32_t length = kLengthBase[lengthIndex] + bits.Get(kLengthExtra[lengthIndex]);
        const int distanceIndex = distances.Decode(bits);
        if (distanceIndex < 0 || distanceIndex >= 30) {
            return Ended(bits, source);
        }
        const std::uint32_t distance =
            kDistanceBase[distanceIndex] + bits.Get(kDistanceExtra[distanceIndex]);
        // A match may not begin before the first output byte. Total() counts all the output, not
        // the place in the window, so the test still holds after the window wraps.
        if (distance > window.Total()) {
            return Ended(bits, source);
        }
        if (!window.Copy(distance, length)) {
            return DecodeResult::kStopped;
        }
    }
}

bool ReadDynamicCodes(BitReader& bits)
{
    const int literalCount = static_cast<int>(bits.Get(5)) + 257;
    const int distanceCount = static_cast<int>(bits.Get(5)) + 1;
    const int lengthCount = static_cast<int>(bits.Get(4)) + 4;
    // Five bits could ask for up to 288 and 32 codes. With these limits the two lists take at most
    // 316 of the 320 places in lengths.
    if (literalCount > 286 || distanceCount > 30) {
        return false;
    }
    std::uint8_t lengths[320] = {};
    for (int i = 0; i < lengthCount; ++i) {
        // Lengths that are not sent stay 0, which means the symbol is unused.
        lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits.Get(3));
    }
    if (!lengthCode.Build(lengths, 19, false)) {
        return false;
    }
    const int total = literalCount + distanceCount;
    // The array held the code-length code until now; Build has taken what it needs, so it is
    // reused for the real lengths.
    std::memset(lengths, 0, sizeof lengths);
    int i = 0;
    // Literal and distance lengths form one list, so a repeat may run from the first into the
    // second; they are split only at the end.
    while (i < total) {
        if (bits.Overrun()) {
            return false;
        }
        const int symbol = lengthCode.Decode(bits);
        if (symbol < 0) {
            return false;
        }
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        // 16 repeats the previous length 3 to 6 times and so needs one before it. 17 and 18 write
        // 3 to 10 and 11 to 138 zeros, for which value stays 0.
        if (symbol == 16) {
            if (i == 0) {
                return false;
            }
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(bits.Get(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.Get(3));
        } else {
            repeat = 11 + static_cast<int>(bits.Get(7));
        }
        if (i + repeat > total) {
            return false;
        }
        while (repeat-- > 0) {
            lengths[i++] = value;
        }
    }
    // A block without an end-of-block code could never end.
    return lengths[256] != 0 && literals.Build(lengths, literalCount, false) &&
           distances.Build(lengths + literalCount, distanceCount, false);
}

void BuildFixedCodes()
{
    if (fixedBuilt) {
        return;
    }
    std::uint8_t lengths[320];
    for (int i = 0; i < 288; ++i) {
        // This uses up the code space exactly: 152 codes of 8 bits, 112 of 9 and 24 of 7 make
        // 152/256 + 112/512 + 24/128 = 1.
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    }
    fixedLiterals.Build(lengths, 288, false);
    for (int i = 0; i < 30; ++i) {
        // Only 30 of the 32 five-bit patterns get a symbol; the other two are bad data.
        lengths[i] = 5;
    }
    fixedDistances.Build(lengths, 30, false);
    fixedBuilt = true;
}

}  // namespace

// Decodes blocks until one is marked as the last. The reader must have been started with the low
// bit first, as the tables here are built for that order. Bytes may still wait in the window on
// kDone, since no final Flush is made here.
DecodeResult Inflate(BitReader& bits, Window& window)
{
    const ByteSource& source = bits.Source();
    for (;;) {
        // Empty fixed blocks cost their ten bits and nothing more, however many follow.
        while (bits.Peek(10) == kEmptyFixedBlock) {
            bits.Drop(10);
            if (bits.Overrun()) {
                return Ended(bits, source);
            }
        }
        const std::uint32_t last = bits.Get(1);
        const std::uint32_t type = bits.Get(2);
        DecodeResult result = DecodeResult::kDone;
        if (type == 0) {
            // A stored block begins at a byte boundary, so the rest of the header's byte is
            // skipped. Its length comes with its complement: 0x0005 goes with 0xFFFA. Length 0 is
            // valid and writes nothing.
            bits.AlignToByte();
            const std::uint32_t length = bits.Get(16);
            const std::uint32_t check = bits.Get(16);
            if (bits.Overrun() || (length ^ 0xFFFF) != check) {
                return Ended(bits, source);
            }
            for (std::uint32_t i = 0; i < length; ++i) {
                // Read through the bit reader, not from the source, because Fill has already taken
                // some of these bytes into its buffer.
                if (!window.Put(static_cast<std::uint8_t>(bits.Get(8)))) {
                    return DecodeResult::kStopped;
                }
            }
            if (bits.Overrun()) {
                return Ended(bits, source);
            }
        } else if (type == 1) {
            BuildFixedCodes();
            result = InflateCodes(bits, source, window, fixedLiterals, fixedDistances);
        } else if (type == 2) {
            if (!ReadDynamicCodes(bits)) {
                return Ended(bits, source);
            }
            result = InflateCodes(bits, source, window, literals, distances);
        } else {
            return Ended(bits, source);
        }
        if (result != DecodeResult::kDone) {
            return result;
        }
        // InflateCodes can return kDone on an end-of-block code made of bits past the end of the
        // input; this catches it before the block is accepted.
        if (bits.Overrun()) {
            return Ended(bits, source);
        }
        if (last != 0) {
            return DecodeResult::kDone;
        }
    }
}

// ---- LZH ------------------------------------------------------------------------

namespace {

// The three codes of an LZH block: the code lengths' own code (19 symbols), the
// literals and match lengths (256 literals and 254 lengths of 3 to 256), and the
// positions (one per dictionary bit, and 0).
constexpr int kLengthSymbols = 19;
constexpr int kLiteralSymbols = 510;
constexpr int kMatchMinimum = 3;

// Rebuilt for each block. lzhLengths only serves to read the lengths of lzhLiterals, so it has to
// be read first.
Huffman lzhLiterals;
Huffman lzhPositions;
Huffman lzhLengths;

// The lengths of the code-length code or of the position code: `countBits` bits of
// count, each length in 3 bits, 7 and up continued by a run of 1 bits. With `special`,
// after that many lengths a 2-bit count of zero lengths follows.
bool ReadShortLengths(BitReader& bits, Huffman& code, int symbols, int countBits, int special)
{
    const int count = static_cast<int>(bits.Get(countBits));
    // A count of 0 means that one symbol stands for the whole code and takes no bits in the data.
    if (count == 0) {
        const int symbol = static_cast<int>(bits.Get(countBits));
        if (symbol >= symbols) {
            return false;
        }
        code.BuildConstant(symbol);
        return true;
    }
    if (count > symbols) {
        return false;
    }
    std::uint8_t lengths[32] = {};
    int i = 0;
    while (i < count) {
        int length = static_cast<int>(bits.Get(3));
        if (length == 7) {
            // Each 1 bit adds one and a 0 bit ends the run: 111 110 is length 9.
            while (bits.Get(1) != 0) {
                if (++length > Huffman::kMaxLength || bits.Overrun()) {
                    return false;
                }
            }
        }
        lengths[i++] = static_cast<std::uint8_t>(length);
        // Checked after each stored length, so it matches once at most; -1 turns it off, as for
        // the position code.
        if (i == special) {
            // The run may reach past the count: the lengths there are zeros anyway.
            int zeros = static_cast<int>(bits.Get(2));
            if (i + zeros > symbols) {
                return false;
            }
            while (zeros-- > 0) {
                lengths[i++] = 0;
            }
        }
    }
    // All the symbols are passed, not just count, because those past the count have length 0 and
    // must be known as unused.
    return !bits.Overrun() && code.Build(lengths, symbols, true);
}

bool ReadLiteralLengths(BitReader& bits)
{
    const int count = static_cast<int>(bits.Get(9));
    if (count == 0) {
        const int symbol = static_cast<int>(bits.Get(9));
        if (symbol >= kLiteralSymbols) {
            return false;
        }
        lzhLiterals.BuildConstant(symbol);
        return true;
    }
    if (count > kLiteralSymbols) {
        return false;
    }
    std::uint8_t lengths[kLiteralSymbols] = {};
    int i = 0;
    while (i < count) {
        if (bits.Overrun()) {
            return false;
        }
        const int symbol = lzhLengths.Decode(bits);
        if (symbol < 0) {
            return false;
        }
        if (symbol > 2) {
            // Symbols 0 to 2 are taken by the runs below, so 3 means length 1 and 18 means length
            // 16.
            lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
            continue;
        }
        // Runs of unused symbols: one, 3 to 18, or 20 to 531.
        int zeros = symbol == 0   ? 1
                    : symbol == 1 ? 3 + static_cast<int>(bits.Get(4))
                                  : 20 + static_cast<int>(bits.Get(9));
        // A run may pass count but not the array: with i at 500, a run of 11 is refused.
        if (i + zeros > kLiteralSymbols) {
            return false;
        }
        while (zeros-- > 0) {
            lengths[i++] = 0;
        }
    }
    return !bits.Overrun() && lzhLiterals.Build(lengths, kLiteralSymbols, true);
}

}  // namespace

// The format has no end mark, so size alone ends the loop; with size 0 no bits are read. The
// reader must have been started with the high bit first. As in Inflate, the last bytes may still
// wait in the window for the caller's Flush.
DecodeResult DecodeLzh(BitReader& bits, Window& window, int dictionaryBits, std::uint64_t size)
{
    const ByteSource& source = bits.Source();
    const int positionSymbols = dictionaryBits + 1;
    const int positionCountBits = dictionaryBits == 13 ? 4 : 5;
    std::uint32_t blockLeft = 0;
    while (window.Total() < size) {
        if (blockLeft == 0) {
            // Counts symbols, literals and matches alike, not output bytes. The three codes follow
            // in this order, and || stops at the first that fails.
            blockLeft = bits.Get(16);
            if (blockLeft == 0 || !ReadShortLengths(bits, lzhLengths, kLengthSymbols, 5, 3) ||
                !ReadLiteralLengths(bits) ||
                !ReadShortLengths(bits, lzhPositions, positionSymbols, positionCountBits, -1)) {
                return Ended(bits, source);
            }
        }
        --blockLeft;
        if (bits.Overrun()) {
            return Ended(bits, source);
        }
        const int symbol = lzhLiterals.Decode(bits);
        if (symbol < 0) {
            return Ended(bits, source);
        }
        if (symbol < 256) {
            if (!window.Put(static_cast<std::uint8_t>(symbol))) {
                return DecodeResult::kStopped;
            }
            continue;
        }
        // Symbol 256 is length 3, 300 is 47 and 509 is 256.
        const std::uint32_t length = static_cast<std::uint32_t>(symbol - 256 + kMatchMinimum);
        const int position = lzhPositions.Decode(bits);
        if (position < 0) {
            return Ended(bits, source);
        }
        std::uint32_t distance = 1;
        if (position > 0) {
            // The position gives the number of bits in distance - 1. Position 5 is 1 + 16 plus
            // four extra bits, so 17 to 32; position 1 takes no extra bits and is 2, and position
            // 0 is 1.
            distance += (1u << (position - 1)) + bits.Get(position - 1);
        }
        // A match never reaches past the output that is wanted.
        const std::uint64_t left = size - window.Total();
        // With 5 bytes wanted and a match of 20, only 5 are copied, so Total() cannot pass size
        // and the subtraction above cannot wrap.
        if (!window.Copy(distance, left < length ? static_cast<std::uint32_t>(left) : length)) {
            return DecodeResult::kStopped;
        }
    }
    // The loop tests for overrun before each symbol, so the last one is still unchecked when size
    // is reached.
    return bits.Overrun() ? Ended(bits, source) : DecodeResult::kDone;
}

}  // namespace d88archive
