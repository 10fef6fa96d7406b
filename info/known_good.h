// SPDX-License-Identifier: MIT
// Known-good lists (--dat): the lists of good dumps that people keep, read by our own
// parser (Logiqx XML, software-list XML, ClrMamePro text, told apart by content), and
// each disk of an image checked against them: by its own bytes, by the forms that
// other D88 writers give the same disk's header, or not at all, with the nearest
// entry by size. All of it lies in static storage, bounded: a list with more roms or
// longer names than the tables hold is refused with a message.
#ifndef D88INFO_KNOWN_GOOD_H
#define D88INFO_KNOWN_GOOD_H

#include <cstdint>

#include "d88/d88image.h"
#include "info/account.h"

// The roms the tables hold, and the bytes of their names and their software's.
constexpr std::int32_t kMaxListedRoms = 65536;

// The differences that a header variant names, as bits: the list's header is 672 or
// 688 bytes where the disk's is the other, its write-protect byte or media type
// differ, or it ends at the last track where the disk carries bytes behind it.
constexpr std::uint32_t kHeader672 = 1;
constexpr std::uint32_t kHeader688 = 2;
constexpr std::uint32_t kWriteProtect = 4;
constexpr std::uint32_t kMediaType = 8;
constexpr std::uint32_t kPadding = 16;
// The words of the differences, in the order of their bits.
inline constexpr const char* kDifferenceWords[5] = {"header_672", "header_688", "write_protect",
                                                    "media_type", "padding"};

enum class KnownVerdict { None, Exact, Header };

// One disk's verdict: the rom it matches (-1 for none), the differences, whether the
// list gives size and CRC-32 only, and for none, the nearest rom by size (-1 if none).
struct DiskCheck {
    KnownVerdict verdict;
    std::uint32_t differences;
    bool crcOnly;
    std::int32_t rom;
    std::int32_t nearest;
};

// The image as a whole, where a rom's size is the image's: the rom, or -1.
struct ImageCheck {
    bool checked;  // some list was read, and the image's disks were checked
    std::int32_t wholeImage;
    bool wholeCrcOnly;
    DiskCheck disks[d88::Image::kMaxDisks];
};

// Forgets every list, for a new run.
void ResetKnownGood();
// Reads the list at `path` into the tables; false after saying why (naming the list
// and the line) on standard error.
bool ReadKnownGoodList(const char* path);
// True once a list holding a rom has been read.
bool AnyKnownGoodList();

// Checks each disk of the image that `account` describes; a failed read is noted as
// the account's reads are. The result stands until the next image is checked.
const ImageCheck& CheckImage(d88::Image& image, const ImageAccount& account, const char* path);
// The last image's check; `checked` false when there is none.
const ImageCheck& LastCheck();

// What a rom's entry says, for the reports.
struct RomFacts {
    const char* list;      // the list's path, as named
    const char* software;  // the game, machine or software
    const char* part;      // the part's name (flop1..), or the rom's own name
    const char* label;     // the part's part_id feature ("Disk B"), or null
    const char* rom;       // the rom's name
    std::uint32_t size;
    bool badDump;
};
RomFacts FactsOf(std::int32_t rom);

// The sets: for each software of which a disk was found, each part found (in which
// image and disk), the parts missing, and the bad dumps. `image` is the image's path.
struct FoundPart {
    std::int32_t rom;
    const char* image;
    std::int32_t disk;  // -1 for the whole image
};
// Calls `part` for each rom of each software found so far, in list order: `found`
// null when no image held it.
void ForEachSetPart(void (*part)(void* context, bool firstOfSoftware, std::int32_t rom,
                                 const FoundPart* found),
                    void* context);

#endif
