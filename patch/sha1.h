// SPDX-License-Identifier: MIT
// SHA-1 of a file held in memory, for patch.txt: the digest that people compare with
// what their own tools say of a cut file. Not for any check of the program's own.
#ifndef D88PATCH_SHA1_H
#define D88PATCH_SHA1_H

#include <cstddef>
#include <cstdint>

namespace d88patch {

constexpr std::size_t kSha1Bytes = 20;

void Sha1(const std::uint8_t* bytes, std::size_t count, std::uint8_t digest[kSha1Bytes]);

// The digest in lower-case hex, 40 characters and a NUL, into `text`.
void Sha1Hex(const std::uint8_t* bytes, std::size_t count, char text[2 * kSha1Bytes + 1]);

}  // namespace d88patch

#endif
