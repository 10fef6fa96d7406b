// SPDX-License-Identifier: MIT
#include "tool/output_file_common.h"

#include <atomic>
#include <ctime>

volatile std::sig_atomic_t temporaryArmed = 0;

void ArmTemporaryName()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryArmed = 1;
}

void NextTemporaryName(const char* name, char* out, std::size_t room)
{
    static std::uint64_t seed;
    static std::uint64_t made = 0;  // names made so far in this process
    if (made == 0 && !DrawRandomBytes(seed)) {
        // No random source: the clock and where the stack lies stand in.
        int local = 0;
        seed = static_cast<std::uint64_t>(std::time(nullptr)) << 32 ^
               static_cast<std::uint64_t>(std::clock()) ^
               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local));
    }
    const std::uint64_t tag = seed + made++;
    // Formed by hand: printf would cost more than the rest of the name's making.
    static constexpr char kPrefix[] = ".d88cut-";
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char* p = kPrefix; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    for (const char* p = name; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    if (length + 18 <= room) {
        out[length++] = '-';
        for (int shift = 60; shift >= 0; shift -= 4) {
            out[length++] = kHex[(tag >> shift) & 0xF];
        }
    }
    out[length] = '\0';
}

std::int64_t NextOfWholeFile(void* context, const std::uint8_t*& piece)
{
    WholeFile& file = *static_cast<WholeFile*>(context);
    piece = file.bytes;
    const std::int64_t size = file.given ? 0 : file.size;
    file.given = true;
    return size;
}
