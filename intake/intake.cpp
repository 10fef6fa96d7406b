// SPDX-License-Identifier: MIT
#include "intake/intake.h"

#include <cerrno>
#include <cstdio>

#include "d88/d88format.h"
#include "d88/d88judgement.h"

namespace d88intake {

using d88archive::Damage;
using d88archive::EntryState;
using d88archive::Kind;

bool LooksLikeD88Image(d88::Image& image)
{
    // A failed read of the directory is the program's to report, as for any image: the
    // look reads nothing more, which would clear it.
    if (image.ReadFailed()) {
        return true;
    }
    std::int32_t count = 0;
    const std::uint8_t* header = image.GetLeadingBytes(count);
    if (count < d88format::kDiskHeaderBytes) {
        return false;
    }
    const std::uint64_t size = image.GetImageSize();
    const std::uint32_t first = d88judgement::FirstTrackOffset(header, size);
    std::uint8_t record[d88format::kRecordHeaderBytes];
    const bool recordRead =
        first != 0 && image.ReadImageBytes(first, record, sizeof record) == sizeof record;
    const d88judgement::HeaderJudgement judgement =
        d88judgement::JudgeDiskHeader(header, size, recordRead ? record : nullptr);
    return !judgement.Implausible() || d88judgement::HoldsD88Structure(judgement);
}

Intake::Opened Intake::Open(const char* path, d88::Image& image)
{
    reader = &image;
    if (!image.Open(path)) {
        return Opened::kFailed;
    }
    facts = image.GetFileFacts();
    std::int32_t count = 0;
    const std::uint8_t* bytes = image.GetLeadingBytes(count);
    const Kind told = d88archive::TellKind(bytes, count, image.GetImageSize());
    // The D88 image of every day: nothing more is done.
    if (told == Kind::kNone) {
        return Opened::kPlain;
    }
    // A failed read of the file is no end of it, whatever it holds.
    if (told != Kind::kNone && image.ReadFailed()) {
        image.Close();
        errno = EIO;
        return Opened::kFailed;
    }
    if (d88archive::IsReadable(told)) {
        // The archive reads the file the reader opened (a pipe's or a FIFO's bytes as the
        // reader took them in), never the name again; the reader lets go of it.
        if (archive.Open(image.GetFile(), image.GetImageSize())) {
            archive.OwnFile();
            image.ReleaseFile();
            kind = told;
            return Opened::kArchive;
        }
        // A failed read is no sign of a D88 image: the file cannot be read.
        if (archive.GetListing().readFailed) {
            image.Close();
            errno = EIO;
            return Opened::kFailed;
        }
        return Opened::kPlain;
    }
    // The kinds told by name, by magic bytes or by size: a file whose first disk header
    // is still a D88 writer's is an image whatever its size or first bytes suggest.
    if (LooksLikeD88Image(image)) {
        return Opened::kPlain;
    }
    // The look's read failed: the file cannot be read, whatever its kind.
    if (image.ReadFailed()) {
        image.Close();
        errno = EIO;
        return Opened::kFailed;
    }
    image.Close();
    kind = told;
    return Opened::kOtherKind;
}

bool Intake::Next(EntryReport& report)
{
    if (kind == Kind::kNone || !d88archive::IsReadable(kind)) {
        return false;
    }
    d88archive::Entry& entry = report.entry;
    if (!archive.Next(entry)) {
        reader->Close();
        return false;
    }
    report.damage = Damage::kNone;
    report.kind = Kind::kNone;
    report.image = -1;
    switch (entry.state) {
        case EntryState::kReadable:
            break;
        case EntryState::kEncrypted:
            report.verdict = Verdict::kEncrypted;
            ++failed;
            return true;
        case EntryState::kUnknownMethod:
            report.verdict = Verdict::kUnknownMethod;
            ++failed;
            return true;
        case EntryState::kCutOff:
            report.verdict = Verdict::kDamaged;
            report.damage = Damage::kCutOff;
            ++failed;
            return true;
        case EntryState::kTooLarge:
            report.verdict = Verdict::kDamaged;
            report.damage = Damage::kEntryLimit;
            ++failed;
            return true;
        default:
            report.verdict = Verdict::kDamaged;
            report.damage = entry.damage != Damage::kNone ? entry.damage : Damage::kBadData;
            ++failed;
            return true;
    }
    d88archive::Extraction extraction{};
    std::FILE* file = archive.Extract(entry, extraction, true);
    // An entry too short to hold a disk header, read whole: no image, and no file.
    if (file == nullptr && extraction.damage == Damage::kNone) {
        report.kind = extraction.kind;
        report.verdict = d88archive::IsArchive(extraction.kind) ? Verdict::kArchiveInArchive
                         : extraction.kind == Kind::kNone       ? Verdict::kNotImage
                                                                : Verdict::kOtherKind;
        return true;
    }
    if (file == nullptr) {
        report.verdict = Verdict::kDamaged;
        report.damage = extraction.damage;
        ++failed;
        return true;
    }
    if (d88archive::IsArchive(extraction.kind)) {
        std::fclose(file);
        report.verdict = Verdict::kArchiveInArchive;
        report.kind = extraction.kind;
        return true;
    }
    // The reader owns the stream from here on, also when it cannot read it.
    if (!reader->OpenStream(file)) {
        report.verdict = Verdict::kDamaged;
        report.damage = reader->ReadFailed() ? Damage::kReadFailed : Damage::kScratchFailed;
        scratchReadFailed = scratchReadFailed || reader->ReadFailed();
        ++failed;
        return true;
    }
    if (!LooksLikeD88Image(*reader) &&
        (reader->ReadFailed() || alsoImage == nullptr || !alsoImage(*reader))) {
        // (The program's judgement walks the image; a failed read in it makes it an
        // image, whose own walk reports the failure.)
        // The look's own read of the scratch file failed: no verdict on its bytes.
        if (reader->ReadFailed()) {
            reader->Close();
            report.verdict = Verdict::kDamaged;
            report.damage = Damage::kReadFailed;
            scratchReadFailed = true;
            ++failed;
            return true;
        }
        reader->Close();
        report.kind = extraction.kind;
        report.verdict = extraction.kind == Kind::kNone ? Verdict::kNotImage : Verdict::kOtherKind;
        return true;
    }
    report.image = images++;
    if (disksTaken >= kArchiveDiskBudget) {
        reader->Close();
        report.verdict = Verdict::kOverBudget;
        return true;
    }
    disksTaken += reader->GetDiskCount();
    report.verdict = Verdict::kImage;
    return true;
}

void Intake::Rewind()
{
    archive.Rewind();
    images = 0;
    failed = 0;
    disksTaken = 0;
}

bool Intake::ListingIncomplete() const
{
    const d88archive::Listing& listing = archive.GetListing();
    return listing.recovered || listing.cutShort || listing.limitReached || listing.gzipDamaged ||
           listing.entryCap || listing.readFailed || scratchReadFailed;
}

bool Intake::ReadFailed() const
{
    return archive.GetListing().readFailed || scratchReadFailed;
}

}  // namespace d88intake
