// SPDX-License-Identifier: MIT
#include "info/meanings.h"

#include <cerrno>

#include "d88/d88format.h"

namespace {

// The array reference lets the compiler deduce count, so a table of any length reaches NameOf as
// an array and not as a bare pointer. A null from NameOf becomes "unknown", which lets callers
// hand the result straight to a %s.
template <std::size_t count>
const char* NameOrUnknown(const d88format::Named (&table)[count], std::uint8_t value)
{
    const char* name = d88format::NameOf(table, value);
    return name != nullptr ? name : "unknown";
}

// The number comes from the system's own macro, so the table stays right where platforms number
// their errors differently.
struct ErrnoNamed {
    int value;
    const char* name;
};

// The reasons an open of an image can fail for, as the system names them.
constexpr ErrnoNamed kErrnoNames[] = {
    {EPERM, "EPERM"},     {ENOENT, "ENOENT"},       {EIO, "EIO"},
    {ENXIO, "ENXIO"},     {EBADF, "EBADF"},         {EAGAIN, "EAGAIN"},
    {ENOMEM, "ENOMEM"},   {EACCES, "EACCES"},       {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},     {EEXIST, "EEXIST"},       {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"},       {EINVAL, "EINVAL"},
    {ENFILE, "ENFILE"},   {EMFILE, "EMFILE"},       {ETXTBSY, "ETXTBSY"},
    {EFBIG, "EFBIG"},     {ENOSPC, "ENOSPC"},       {ESPIPE, "ESPIPE"},
    {EROFS, "EROFS"},     {EINTR, "EINTR"},         {ENAMETOOLONG, "ENAMETOOLONG"},
    {ELOOP, "ELOOP"},     {EOVERFLOW, "EOVERFLOW"}, {ENOSYS, "ENOSYS"},
};

}  // namespace

// Only exactly 1 takes the singular; 0 gives the plural, as in "0 sectors".
const char* Plural(std::int32_t count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

// The range is checked before the value is narrowed to a byte. Without that, 0x110 would be cut to
// 0x10 and -1 would become 0xFF, and either could get the name of a type it is not.
const char* KnownMediaTypeName(std::int32_t value)
{
    return value >= 0 && value <= 0xFF
               ? d88format::NameOf(d88format::kMediaTypes, static_cast<std::uint8_t>(value))
               : nullptr;
}

// Never null, unlike KnownMediaTypeName, so the text report can print it as it is.
const char* MediaTypeName(std::int32_t value)
{
    const char* name = KnownMediaTypeName(value);
    return name != nullptr ? name : "unknown";
}

const char* StatusName(std::uint8_t value)
{
    return NameOrUnknown(d88format::kStatuses, value);
}

const char* DensityName(std::uint8_t value)
{
    return NameOrUnknown(d88format::kDensities, value);
}

const char* DeletedMarkName(std::uint8_t value)
{
    return NameOrUnknown(d88format::kDeletedMarks, value);
}

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// without a word.
const char* ProbeResultWord(ProbeResult result)
{
    switch (result) {
        case ProbeResult::NotRead:
            return "not_read";
        case ProbeResult::Missing:
            return "missing";
        case ProbeResult::Short:
            return "short";
        case ProbeResult::NoSignature:
            return "no_signature";
        case ProbeResult::BadKindByte:
            return "bad_kind_byte";
        case ProbeResult::Match:
            return "match";
        case ProbeResult::ReadError:
            return "read_error";
    }
    // Reached only by a value outside the cases above; it counts as a failure and never as a
    // match.
    return "read_error";
}

const char* FindingWord(SectorFinding finding)
{
    switch (finding) {
        case SectorFinding::Read:
            return "read";
        case SectorFinding::ErrorMarked:
            return "error_marked";
        case SectorFinding::Missing:
            return "missing";
        case SectorFinding::Short:
            return "short";
        case SectorFinding::ReadFailed:
            return "read_failed";
        case SectorFinding::NotRead:
            return "not_read";
    }
    return "not_read";
}

const char* OutcomeWord(FileOutcome outcome)
{
    switch (outcome) {
        case FileOutcome::Full:
            return "full";
        case FileOutcome::Partial:
            return "partial";
        case FileOutcome::NotWritten:
            return "not_written";
    }
    return "not_written";
}

// A failed read is "read_error" here and in ProbeResultWord, but "read_failed" in FindingWord; a
// script that compares the words depends on each spelling.
const char* FileReasonWord(FileReason reason)
{
    switch (reason) {
        case FileReason::None:
            return nullptr;
        case FileReason::FirstSectorMissing:
            return "first_sector_missing";
        case FileReason::FirstSectorShort:
            return "first_sector_short";
        case FileReason::ReadFailed:
            return "read_error";
        case FileReason::SectorMissing:
            return "sector_missing";
        case FileReason::SectorShort:
            return "sector_short";
    }
    return nullptr;
}

const char* SkipReasonWord(DiskVerdict verdict)
{
    switch (verdict) {
        case DiskVerdict::Extract:
            return nullptr;
        case DiskVerdict::SkipReadFailed:
            return "read_error";
        case DiskVerdict::SkipBadKindByte:
            return "bad_kind_byte";
        case DiskVerdict::SkipNoProbe:
            return "no_probe_matched";
    }
    // A value outside the cases gives null, the same answer as Extract.
    return nullptr;
}

// Every reason without a case of its own, FileReason::None included, falls to the missing first
// sector. The phrase therefore fits only a file that is not written, and PrintPlannedFile asks for
// it only under FileOutcome::NotWritten.
const char* NotWrittenText(FileReason reason)
{
    switch (reason) {
        case FileReason::ReadFailed:
            return "a read of the image failed";
        case FileReason::FirstSectorShort:
            return "its first sector is short";
        default:
            return "its first sector is missing";
    }
}

// A linear search in which the first entry with the value wins, so the table's order decides if
// two names share a number.
const char* ErrnoName(int error)
{
    for (const ErrnoNamed& entry : kErrnoNames) {
        if (entry.value == error && error != 0) {
            return entry.name;
        }
    }
    return nullptr;
}
