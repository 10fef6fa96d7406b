// SPDX-License-Identifier: MIT
// The intake of an image argument: the D88 images that a file holds, one after the
// other, each opened in the caller's reader. A plain D88 file is one image, at the cost
// of one look at the first bytes that the reader's Open already read; a zip, LZH or
// gzip archive yields its entries in archive order, each that is a D88 image (by the
// header judgement, whatever its name) extracted into an unnamed temporary file that
// the reader takes over. Another kind of file told by its first bytes (7z, RAR, xz,
// bzip2, tar, the other disk-image formats) is reported by name. The intake prints
// nothing: the program says what it reports.
//
//     Intake intake;
//     switch (intake.Open(path, image)) {
//         case Intake::Opened::kPlain:   // the image is open: as ever
//         case Intake::Opened::kArchive: // while (intake.Next(report)) ...
//         case Intake::Opened::kOtherKind:  // KindName(intake.GetKind()), status 1
//         case Intake::Opened::kFailed:  // as a failed Open, errno says why
//     }
#ifndef D88INTAKE_INTAKE_H
#define D88INTAKE_INTAKE_H

#include <cstdint>

#include "archive/archive.h"
#include "d88/d88image.h"

namespace d88intake {

// What became of one entry of an archive.
enum class Verdict : std::uint8_t {
    kImage,             // a D88 image: it is open in the caller's reader
    kNotImage,          // read whole, and no D88 image (a text, a picture)
    kArchiveInArchive,  // an archive: listed, not opened
    kOtherKind,         // another disk-image format, told by name: EntryReport::kind
    kEncrypted,         // encrypted: never read
    kUnknownMethod,     // a method the archive room does not read: Entry::method
    kDamaged,           // corrupt, cut off, too large or unreadable: EntryReport::damage
    kOverBudget,        // a D88 image behind the archive's 64th disk: judged, not opened
};

// The disks that the images of one archive may hold together, as one plain image's
// directory holds at most d88::Image::kMaxDisks: an image that starts behind them is
// judged and counted, not opened (kOverBudget).
constexpr std::int32_t kArchiveDiskBudget = d88::Image::kMaxDisks;

struct EntryReport {
    d88archive::Entry entry;  // its name's bytes, encoding, method and sizes
    Verdict verdict;
    d88archive::Damage damage;  // for kDamaged
    d88archive::Kind kind;      // for kArchiveInArchive and kOtherKind
    std::int32_t image;         // for kImage and kOverBudget: its place among the images, from 0
};

class Intake {
public:
    enum class Opened : std::uint8_t {
        kPlain,      // a file read as D88, as ever: open in the reader
        kArchive,    // an archive: its entries come from Next
        kOtherKind,  // a file of another kind told by name (GetKind): nothing to read
        kFailed,     // the file cannot be opened (errno as the reader's Open left it)
    };

    Intake() = default;
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    // Opens `path` in `image`, once for each intake (one argument, one intake). A file whose first bytes look like an archive's but that
    // is no readable archive is read as D88; one of a kind told by name whose first
    // disk header is still a D88 writer's is read as D88 as well.
    Opened Open(const char* path, d88::Image& image);

    // The next entry of the archive into `report`, in archive order; false at the end.
    // For an entry judged kImage, the caller's reader holds it until the next call.
    bool Next(EntryReport& report);
    // A second judgement of an entry whose first disk header is implausible and stands
    // over no D88 structure: true when the program would still read it as an image (as
    // d88cut cuts such a plain file when a disk of it delivers a planned file). The
    // intake knows nothing of the game; the program that does gives it.
    using ImageJudge = bool (*)(d88::Image& image);
    void JudgeImagesAlsoBy(ImageJudge judge) { alsoImage = judge; }
    // Starts the entries again from the first, on the file already open: a second look
    // that opens no name again (a FIFO would give nothing the second time).
    void Rewind();

    // The archive's kind, or the kind told by name; kNone for a plain file.
    d88archive::Kind GetKind() const { return kind; }
    // What the listing found of the archive as a whole (recovered, cut short).
    const d88archive::Listing& GetListing() const { return archive.GetListing(); }
    // The archive's own file, as the reader's Open saw it: what no output may replace.
    const d88::Image::FileFacts& GetFileFacts() const { return facts; }
    // The images found, those over the budget of disks too.
    std::int32_t ImagesFound() const { return images; }
    // Entries that could not be read whole: encrypted, of an unknown method, damaged.
    std::int32_t EntriesFailed() const { return failed; }
    // Whether the archive could not be read to its end: a listing recovered from local
    // headers, cut short, or stopped at the limit of inflated bytes.
    bool ListingIncomplete() const;
    // Whether a read of the archive or of an entry's temporary file failed (an I/O
    // error), whatever step met it: the program says the image could not be read, as of
    // a plain image, and ends with status 1. A failed read inside an image handed to the
    // program is the reader's, as ever (d88::Image::ReadFailed).
    bool ReadFailed() const;

private:
    d88::Image* reader = nullptr;
    d88archive::Archive archive;
    d88archive::Kind kind = d88archive::Kind::kNone;
    d88::Image::FileFacts facts{};
    std::int32_t images = 0;
    std::int32_t failed = 0;
    bool scratchReadFailed = false;
    std::int32_t disksTaken = 0;
    ImageJudge alsoImage = nullptr;
};

// Whether the open image's first disk header is one a D88 writer made, or stands over
// a D88 image's structure though damaged: the header judgement over the reader's first
// bytes and the first record of its first track.
bool LooksLikeD88Image(d88::Image& image);

}  // namespace d88intake

#endif
