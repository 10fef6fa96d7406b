// SPDX-License-Identifier: MIT
#include "info/json_report.h"

#include <cstdio>
#include <cstring>

#include "game/disk_kind.h"
#include "info/known_good.h"
#include "info/meanings.h"
#include "info/output.h"

namespace {

// Between the disks of a document and the entries of an archive: a new line, but for
// JSON Lines, where each document is one line.
bool jsonLines = false;

// Text as a JSON string: valid UTF-8 as it is, but for the quote, the backslash, the
// control characters (C0, DEL and C1) and the bidirectional embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069), which are escaped as \uXXXX, so that
// the document shown on a terminal drives nothing there; every byte that is no part of
// valid UTF-8 is taken as its Latin-1 character and escaped as \u00XX, so that the
// document is UTF-8 whatever bytes a path holds.
void JsonString(const char* text)
{
    char chunk[256];
    std::size_t length = 0;
    chunk[length++] = '"';
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        if (length + 8 > sizeof chunk) {
            chunk[length] = '\0';
            OutText(chunk);
            length = 0;
        }
        const unsigned char byte = *p;
        // The length of the valid UTF-8 sequence at p, 0 when it is none.
        int sequence = 0;
        // The tests below read ahead only as far as the bytes before allow: the terminating NUL is
        // no continuation byte, so a sequence cut off by the end of the text fails there and
        // nothing behind the NUL is read. The lead bytes 0xC0 and 0xC1 are left out because they
        // could only begin overlong forms.
        if (byte < 0x80) {
            sequence = 1;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            sequence = (p[1] & 0xC0) == 0x80 ? 2 : 0;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one
            // above 0x9F would be a surrogate (U+D800 to U+DFFF); neither is valid UTF-8.
            const unsigned char low = byte == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = byte == 0xED ? 0x9F : 0xBF;
            sequence = p[1] >= low && p[1] <= high && (p[2] & 0xC0) == 0x80 ? 3 : 0;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F
            // would lie past U+10FFFF.
            const unsigned char low = byte == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = byte == 0xF4 ? 0x8F : 0xBF;
            sequence = p[1] >= low && p[1] <= high && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80
                           ? 4
                           : 0;
        }
        const bool c1 = byte == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
        const bool bidi = byte == 0xE2 && ((p[1] == 0x80 && p[2] >= 0xAA && p[2] <= 0xAE) ||
                                           (p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9));
        if (byte == '"' || byte == '\\') {
            chunk[length++] = '\\';
            chunk[length++] = static_cast<char>(byte);
            ++p;
        } else if (sequence == 1 && byte >= 0x20 && byte != 0x7F) {
            chunk[length++] = static_cast<char>(byte);
            ++p;
        } else if (sequence == 0 || sequence == 1) {
            length += static_cast<std::size_t>(
                std::snprintf(chunk + length, sizeof chunk - length, "\\u%04x", byte));
            ++p;
        } else if (c1) {
            length += static_cast<std::size_t>(
                std::snprintf(chunk + length, sizeof chunk - length, "\\u%04x", p[1]));
            p += 2;
        } else if (bidi) {
            // The code point put together from the three bytes, 0xE2 giving the 0x2000. E2 80 AE
            // gives 0 | 0x2E | 0x2000 = 0x202E; E2 81 A6 gives 0x40 | 0x26 | 0x2000 = 0x2066.
            const unsigned value = (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu) | 0x2000u;
            length += static_cast<std::size_t>(
                std::snprintf(chunk + length, sizeof chunk - length, "\\u%04x", value));
            p += 3;
        } else {
            for (int i = 0; i < sequence; ++i) {
                chunk[length++] = static_cast<char>(*p++);
            }
        }
    }
    chunk[length++] = '"';
    chunk[length] = '\0';
    OutText(chunk);
}

// `"key": ` and the string, or null for a null pointer.
void JsonKeyString(const char* key, const char* text)
{
    // The key is written as it stands, without escaping, so it has to be a plain literal. An empty
    // text gives "", which a reader can tell from null.
    Out("\"%s\": ", key);
    if (text == nullptr) {
        OutText("null");
    } else {
        JsonString(text);
    }
}

const char* JsonBool(bool value)
{
    return value ? "true" : "false";
}

// `, "status": N, "status_text": NAME`, both null where there is no status.
void JsonStatus(std::int32_t status)
{
    // Any value from 0 up is a status, 0 included; callers pass a negative one for none. The
    // output begins with a comma, so at least one member of the object must stand before it.
    if (status >= 0) {
        Out(", \"status\": %d, ", static_cast<int>(status));
        JsonKeyString("status_text", StatusName(static_cast<std::uint8_t>(status)));
    } else {
        OutText(", \"status\": null, \"status_text\": null");
    }
}

// `index` picks the row of kProbes, and `outcome` must be the result of that same probe, since the
// two are joined here by position alone. The report counts probes from 1.
void JsonProbe(int index, const ProbeOutcome& outcome)
{
    const Probe& probe = kProbes[index];
    Out("{\"number\": %d, ", index + 1);
    JsonKeyString("looks_for", probe.looksFor);
    Out(", \"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"n\": %d, \"result\": \"%s\", "
        "\"bytes_read\": %d, \"kind_byte\": ",
        probe.track, probe.c, probe.h, probe.r, probe.n, ProbeResultWord(outcome.result),
        outcome.bytesRead);
    if (outcome.kindByte >= 0) {
        Out("%d}", outcome.kindByte);
    } else {
        OutText("null}");
    }
}

void JsonVerdict(const DiskAccount& disk)
{
    if (disk.verdict == DiskVerdict::Extract) {
        // `kind` is an index into kDiskKinds and is used only under this verdict; the number
        // reported is the one in the table's row, not the index.
        const int kind = disk.recognition.kind;
        Out("{\"action\": \"extract\", \"kind\": %d, ", kDiskKinds[kind].number);
        JsonKeyString("kind_name", kDiskKinds[kind].english);
        OutText(", \"forced\": false, \"reason\": null}");
        return;
    }
    Out("{\"action\": \"skip\", \"kind\": null, \"kind_name\": null, \"forced\": false, "
        "\"reason\": \"%s\"}",
        SkipReasonWord(disk.verdict));
}

void JsonFile(const FileAccount& file)
{
    OutText("{");
    JsonKeyString("name", file.name);
    const Cut& cut = file.cut;
    Out(", \"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"n\": %d, \"offset\": %d, "
        "\"size\": %d, \"sector_count\": %d, \"outcome\": \"%s\", ",
        cut.track, cut.c, cut.h, cut.r, cut.n, cut.offset, cut.size, file.sectors,
        OutcomeWord(file.outcome));
    JsonKeyString("reason", FileReasonWord(file.reason));
    Out(", \"remains\": %s, \"error_marked\": %d, \"sectors\": [", JsonBool(file.remains),
        file.errorMarked);
    // `places`, `findings` and `found` run in parallel, one element for each of the file's
    // sectors.
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        const RunPlace& place = file.places[i];
        const SectorFinding finding = file.findings[i];
        // `found[i]` is consulted only for a sector that was read; one that was not gets 0 bytes
        // and, by way of -1, a null status.
        const bool read = finding != SectorFinding::NotRead;
        Out("%s{\"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"finding\": \"%s\", "
            "\"bytes\": %d",
            i == 0 ? "" : ", ", place.track, place.c, place.h, place.r, FindingWord(finding),
            read ? file.found[i].got : 0);
        JsonStatus(read ? file.found[i].status : -1);
        OutText("}");
    }
    OutText("]}");
}

// The words of a header's implausibility, in the judgement's order.
void JsonImplausible(const DiskAccount& disk)
{
    OutText("[");
    // A header that was not judged gives an empty list, the same as a plausible one.
    if (disk.judged) {
        d88judgement::Reason reasons[d88judgement::kReasonCount];
        d88judgement::ListReasons(disk.judgement, reasons);
        // Reasons that do not hold are skipped, so the index cannot tell which one is written
        // first; the separator stays empty until one has been.
        const char* separator = "";
        for (const d88judgement::Reason& reason : reasons) {
            if (reason.holds) {
                Out("%s\"%s\"", separator, reason.word);
                separator = ", ";
            }
        }
    }
    OutText("]");
}

// The disk's error-marked and deleted-data records, as far as they are listed.
void JsonMarkedRecords(const DiskAccount& disk)
{
    OutText(", \"marked_records\": [");
    for (std::int32_t i = 0; i < disk.markedCount; ++i) {
        const MarkedRecord& record = disk.marked[i];
        Out("%s{\"track\": %d, \"c\": %u, \"h\": %u, \"r\": %u, \"n\": %u", i == 0 ? "" : ", ",
            record.track, record.c, record.h, record.r, record.n);
        JsonStatus(record.status);
        Out(", \"error_marked\": %s, \"deleted_data\": %s}", JsonBool(record.errorMarked),
            JsonBool(record.deletedData));
    }
    Out("], \"more_records\": %s", JsonBool(disk.moreMarked));
}

// A rom as the known-good object names it.
void JsonRom(const char* key, std::int32_t rom)
{
    Out(", \"%s\": ", key);
    // A negative index stands for no rom and must not reach FactsOf.
    if (rom < 0) {
        OutText("null");
        return;
    }
    const RomFacts facts = FactsOf(rom);
    OutText("{");
    JsonKeyString("list", facts.list);
    OutText(", ");
    JsonKeyString("software", facts.software);
    OutText(", ");
    JsonKeyString("part", facts.part);
    OutText(", ");
    JsonKeyString("part_id", facts.label);
    OutText(", ");
    JsonKeyString("rom", facts.rom);
    Out(", \"size\": %lu, \"bad_dump\": %s}", static_cast<unsigned long>(facts.size),
        JsonBool(facts.badDump));
}

// The disk against the known-good lists: its verdict, the differences of its header
// from the listed form, the rom it matches or the nearest by size.
void JsonKnownGood(const DiskCheck& check)
{
    // Indexed by the verdict's numeric value, so the order of the words has to follow the
    // enumeration's; a value added there needs its word here.
    static const char* const kWords[] = {"none", "exact", "header"};
    Out(", \"known_good\": {\"verdict\": \"%s\", \"differences\": [",
        kWords[static_cast<int>(check.verdict)]);
    const char* separator = "";
    // Each set bit is one difference, named by the word at the bit's own position: 0x05 lists
    // words 0 and 2.
    for (int bit = 0; bit < 5; ++bit) {
        if ((check.differences & (1u << bit)) != 0) {
            Out("%s\"%s\"", separator, kDifferenceWords[bit]);
            separator = ", ";
        }
    }
    Out("], \"crc_only\": %s", JsonBool(check.crcOnly));
    JsonRom("rom", check.rom);
    JsonRom("nearest", check.nearest);
    OutText("}");
}

// `check` is null when the disk was not held against known-good lists; the known_good member is
// then left out altogether, not written as null.
void JsonDisk(const DiskAccount& disk, const DiskCheck* check)
{
    Out("{\"index\": %d, \"offset\": %lu, ", disk.index, static_cast<unsigned long>(disk.offset));
    // The decoded name if there is one, the raw bytes if they are plain ASCII, otherwise null. The
    // bytes follow in hexadecimal in every case, so a name that could not be decoded is not lost.
    JsonKeyString("name", disk.nameDecodes          ? disk.decodedName
                          : IsPlainAscii(disk.name) ? disk.name
                                                    : nullptr);
    OutText(", \"name_bytes\": \"");
    for (const char* p = disk.name; *p != '\0'; ++p) {
        // The cast to unsigned char comes first because char may be signed: byte 0x83 would
        // otherwise be widened with its sign and print as ffffff83.
        Out("%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
    }
    Out("\", \"media_type\": %d, ", disk.mediaType);
    JsonKeyString("media_type_name", KnownMediaTypeName(disk.mediaType));
    Out(", \"write_protect\": %u, \"disk_size\": %lu, \"implausible\": ",
        static_cast<unsigned>(disk.writeProtect), static_cast<unsigned long>(disk.size));
    JsonImplausible(disk);
    Out(", \"truncated_by\": %llu, \"tracks_stored\": %d, \"tracks\": [",
        static_cast<unsigned long long>(disk.judged ? disk.judgement.pastEnd : 0),
        disk.storedTracks);
    // Tracks without sectors are left out, so the first one written need not be track 0, and each
    // object carries its own number.
    const char* separator = "";
    for (std::int32_t t = 0; t < d88::Image::kTrackCount; ++t) {
        const TrackLayout& layout = disk.layouts[t];
        if (layout.sectors == 0) {
            continue;
        }
        Out("%s{\"track\": %d, \"sectors\": %d, \"size_code\": ", separator, t, layout.sectors);
        if (layout.sizeCode >= 0) {
            Out("%d", layout.sizeCode);
        } else {
            OutText("null");
        }
        Out(", \"more_records\": %s}", JsonBool(layout.more));
        separator = ", ";
    }
    Out("], \"records\": {\"examined\": %d, \"error_marked\": %d, \"deleted_data\": %d}",
        disk.health.examined, disk.health.errorRecords, disk.health.deletedRecords);
    JsonMarkedRecords(disk);
    OutText(", \"probes\": [");
    for (int i = 0; i < kProbeCount; ++i) {
        OutText(i == 0 ? "" : ", ");
        JsonProbe(i, disk.recognition.probes[i]);
    }
    OutText("], \"verdict\": ");
    JsonVerdict(disk);
    OutText(", \"files\": [");
    for (std::int32_t f = 0; f < disk.fileCount; ++f) {
        OutText(f == 0 ? "" : ", ");
        JsonFile(disk.files[f]);
    }
    OutText("]");
    if (check != nullptr) {
        JsonKnownGood(*check);
    }
    OutText("}");
}

// What JsonSetPart must remember from one call to the next: whether a software's object is open,
// and whether that object already has a part.
struct SetWriter {
    bool anySoftware = false;
    bool anyPart = false;
};

// Called back by ForEachSetPart, with a SetWriter as `context`. Relies on the parts of one
// software coming one after another, the first flagged, because a software's object stays open
// until the next one begins or JsonSets ends the list.
void JsonSetPart(void* context, bool firstOfSoftware, std::int32_t rom, const FoundPart* found)
{
    SetWriter& writer = *static_cast<SetWriter*>(context);
    const RomFacts facts = FactsOf(rom);
    if (firstOfSoftware) {
        // The "]}" closes the parts and the object of the software before. With two softwares of
        // one part each the pieces run "{", part, "]}, {", part, and JsonSets adds the last "]}]".
        OutText(writer.anySoftware ? "]}, {" : "{");
        writer.anySoftware = true;
        writer.anyPart = false;
        JsonKeyString("list", facts.list);
        OutText(", ");
        JsonKeyString("software", facts.software);
        OutText(", \"parts\": [");
    }
    OutText(writer.anyPart ? ", {" : "{");
    writer.anyPart = true;
    JsonKeyString("part", facts.part);
    OutText(", ");
    JsonKeyString("part_id", facts.label);
    OutText(", ");
    JsonKeyString("rom", facts.rom);
    Out(", \"bad_dump\": %s, \"found\": ", JsonBool(facts.badDump));
    if (found == nullptr) {
        OutText("null}");
        return;
    }
    OutText("{");
    JsonKeyString("image", found->image);
    OutText(", \"disk\": ");
    // A negative disk number means that the rom matched an image as a whole and not one disk of
    // it.
    if (found->disk < 0) {
        OutText("null, \"whole_image\": true}}");
    } else {
        Out("%d, \"whole_image\": false}}", found->disk);
    }
}

// `"known_good_sets": [...]`: each software of which a part was found, every part.
void JsonSets()
{
    OutText("\"known_good_sets\": [");
    SetWriter writer;
    ForEachSetPart(JsonSetPart, &writer);
    // Closes the software left open by the last callback; where no callback came, only the array
    // itself is open.
    OutText(writer.anySoftware ? "]}]" : "]");
}

// `{"format": 1, "image": PATH, ` with which every document starts.
void JsonStart(const char* path)
{
    // Stops right behind the path without a comma, so whatever a caller writes next has to begin
    // with one or close the object.
    OutText("{\"format\": 1, ");
    JsonKeyString("image", path);
}

// An entry of an archive, where a track document names the image it lists.
void JsonEntryName(const EntryName& entry)
{
    OutText("{\"name\": ");
    JsonString(entry.text);
    OutText(", \"name_bytes\": \"");
    // Goes by the stored length and not by a terminator, so a zero byte within the name is shown
    // too.
    for (std::int32_t i = 0; i < entry.length; ++i) {
        Out("%02x", entry.bytes[i]);
    }
    OutText("\"}");
}

}  // namespace

// The sets as a document of their own, with no image member. With JSON Lines JsonImageDocument
// leaves them out, and this line is where they can be given instead.
void JsonSetsLine()
{
    OutText("{\"format\": 1, ");
    JsonSets();
    OutText("}\n");
}

// Holds for everything written afterwards, so it belongs before the first document: a change
// halfway would mix both layouts in one.
void SetJsonLines(bool on)
{
    jsonLines = on;
}

void JsonImage(const char* path, const ImageAccount& account)
{
    JsonImageDocument(path, account);
    OutText("\n");
}

// Writes no newline at its end, because JsonEntryImage sets the same document inside an archive's
// entry; JsonImage adds the newline for a plain image. The read-error flag and the known-good
// results are not in `account` but come from AnyReadFailed and LastCheck, so this has to run while
// those still speak of this image.
void JsonImageDocument(const char* path, const ImageAccount& account)
{
    JsonStart(path);
    Out(", \"image_size\": %llu, \"read_error\": %s, \"more_disks_unread\": %s, "
        "\"damaged\": %s, \"disks\": [",
        static_cast<unsigned long long>(account.imageSize), JsonBool(AnyReadFailed()),
        JsonBool(account.moreDisksUnread), JsonBool(account.verdict == ImageVerdict::Damaged));
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        OutText(jsonLines ? (i == 0 ? "" : ",") : (i == 0 ? "\n" : ",\n"));
        const ImageCheck& check = LastCheck();
        // The check's disks are matched to the account's by index alone, which holds only if the
        // last check was made on this very account.
        JsonDisk(account.disks[i], check.checked ? &check.disks[i] : nullptr);
    }
    OutText("]");
    const ImageCheck& check = LastCheck();
    if (check.checked) {
        JsonRom("whole_image", check.wholeImage);
        // The sets are no property of a single image, so with JSON Lines they are kept out of each
        // image's line.
        if (!jsonLines) {
            OutText(", ");
            JsonSets();
        }
    }
    OutText("}");
}

// `entry` is null for a plain image; for one taken out of an archive it names the entry, while
// `path` stays the document's image member.
void JsonTrack(const char* path, const TrackAccount& t, const EntryName* entry)
{
    JsonStart(path);
    if (entry != nullptr) {
        OutText(", \"entry\": ");
        JsonEntryName(*entry);
    }
    Out(", \"read_error\": %s, \"disk\": %d, \"track\": %d, \"more_records\": %s, \"records\": [",
        JsonBool(AnyReadFailed()), t.disk, t.track, JsonBool(t.more));
    for (std::int32_t i = 0; i < t.count; ++i) {
        const d88::Image::RecordHeader& record = t.records[i];
        Out("%s{\"position\": %d, \"c\": %u, \"h\": %u, \"r\": %u, \"n\": %u, "
            "\"sector_count\": %d, \"data_size\": %d, \"delivered\": ",
            i == 0 ? "\n" : ",\n", i + 1, record.c, record.h, record.r, record.n,
            record.sectorCount, record.dataSize);
        // Exactly one of the two members is null. `sameAs` counts from 0 and the report's
        // positions from 1: at i = 4 a value of 1 gives position 5 with same_id_as 2.
        if (t.sameAs[i] >= 0) {
            Out("null, \"same_id_as\": %d", t.sameAs[i] + 1);
        } else {
            Out("%d, \"same_id_as\": null", t.delivered[i]);
        }
        Out(", \"density\": %u, \"deleted_mark\": %u", record.density, record.deletedMark);
        JsonStatus(record.status);
        Out(", \"error_marked\": %s, \"deleted_data\": %s}",
            JsonBool(d88::Image::IsErrorStatus(record.status)),
            JsonBool(IsDeletedData(record.deletedMark, record.status)));
    }
    OutText("]}\n");
}

// `word` goes out unescaped and must be a plain word; `message` is escaped and may hold anything,
// such as a path.
void JsonError(const char* path, const char* word, const char* message, int error)
{
    JsonStart(path);
    Out(", \"error\": \"%s\", ", word);
    JsonKeyString("message", message);
    // Three cases: a negative `error` leaves out both reason and errno, 0 gives a null reason, and
    // a positive one is an errno value put into the system's words.
    if (error >= 0) {
        OutText(", ");
        JsonKeyString("reason", error > 0 ? std::strerror(error) : nullptr);
        OutText(", ");
        JsonKeyString("errno", ErrnoName(error));
    }
    OutText("}\n");
}

// Leaves the object and its entries array open. For each entry JsonEntryStart must follow, then
// one of JsonEntryImage or JsonEntryOther, which closes the entry; JsonArchiveEnd closes the rest.
void JsonArchiveStart(const char* path, const char* kind)
{
    JsonStart(path);
    OutText(", ");
    JsonKeyString("archive", kind);
    OutText(", \"entries\": [");
}

// `first` must be true for exactly the first entry written, since the comma between entries
// depends on it. The entry's object is left open behind a comma, ready for its verdict.
void JsonEntryStart(bool first, const EntryName& entry)
{
    OutText(jsonLines ? (first ? "{\"name\": " : ",{\"name\": ")
                      : (first ? "\n{\"name\": " : ",\n{\"name\": "));
    JsonString(entry.text);
    OutText(", \"name_bytes\": \"");
    // The bytes as two hexadecimal digits each, a chunk at a time.
    char hex[129];
    std::int32_t i = 0;
    while (i < entry.length) {
        std::size_t length = 0;
        for (; i < entry.length && length + 2 < sizeof hex; ++i) {
            std::snprintf(hex + length, sizeof hex - length, "%02x", entry.bytes[i]);
            length += 2;
        }
        OutText(hex);
    }
    Out("\", \"name_cut\": %s, \"name_encoding\": \"%s\", ", JsonBool(entry.cut), entry.encoding);
}

// The report is a complete document with its own format and image members, so a reader can treat
// it like that of a plain image. The last brace closes what JsonEntryStart opened.
void JsonEntryImage(const char* name, const ImageAccount& account)
{
    OutText("\"verdict\": \"image\", \"report\": ");
    JsonImageDocument(name, account);
    OutText("}");
}

void JsonEntryOther(const char* verdict, const char* message)
{
    Out("\"verdict\": \"%s\", ", verdict);
    JsonKeyString("message", message);
    OutText("}");
}

// The error members appear only when the summary carries an error word; the counts are written
// either way, so a failed archive still tells what was found in it.
void JsonArchiveEnd(const ArchiveSummary& summary)
{
    Out("], \"recovered\": %s, \"cut_short\": %s, \"images\": %d, \"failed_entries\": %d",
        JsonBool(summary.recovered), JsonBool(summary.cutShort), summary.images, summary.failed);
    if (summary.error != nullptr) {
        Out(", \"error\": \"%s\", ", summary.error);
        JsonKeyString("message", summary.message);
    }
    OutText("}\n");
}
