// SPDX-License-Identifier: MIT
// The account as one JSON document for scripts and the web page (its keys in
// docs/report-format.md), and the error document of a failure that leaves none.
#ifndef D88INFO_JSON_REPORT_H
#define D88INFO_JSON_REPORT_H

#include <cstdint>

#include "info/account.h"

// An archive entry's name: as UTF-8 text (converted or escaped), the bytes the archive
// stores, whether they were cut at the archive room's limit, and their encoding's word
// ("utf8", "shift_jis", "escaped").
struct EntryName {
    const char* text;
    const std::uint8_t* bytes;
    std::int32_t length;
    bool cut;
    const char* encoding;
};

// Each document on one line of its own (JSON Lines), for a run over several images.
void SetJsonLines(bool on);

// After several images, the known-good sets on a line of their own.
void JsonSetsLine();

void JsonImage(const char* path, const ImageAccount& account);
// The image's document without the line's end, as an archive's entry holds it.
void JsonImageDocument(const char* path, const ImageAccount& account);
// The track's document; for an image in an archive, with "entry" naming it.
void JsonTrack(const char* path, const TrackAccount& track, const EntryName* entry = nullptr);

// An archive's document, streamed: its start, then each entry (JsonEntryStart and one
// of JsonEntryImage or JsonEntryOther), then its end with what the listing found.
void JsonArchiveStart(const char* path, const char* kind);
void JsonEntryStart(bool first, const EntryName& entry);
// An image entry's report: the document a plain image of that name gets.
void JsonEntryImage(const char* name, const ImageAccount& account);
// Any other entry: why it is not an image, a word and the English sentence.
void JsonEntryOther(const char* verdict, const char* message);

struct ArchiveSummary {
    bool recovered;       // the entries were found from a zip's local headers
    bool cutShort;        // the archive could not be read to its end
    std::int32_t images;  // entries reported as images
    std::int32_t failed;  // entries that could not be read: encrypted, unknown method, damaged
    const char* error;    // "not_d88" when no entry is an image; null otherwise
    const char* message;  // with `error`, its English sentence
};
void JsonArchiveEnd(const ArchiveSummary& summary);

// `{"format": 1, "image": PATH, "error": WORD, "message": MESSAGE}`; where `error` is
// an errno value (not -1), also `"reason"`, the system's text of it, and `"errno"`, its
// symbolic name, both null for 0 or a value the system does not name.
void JsonError(const char* path, const char* word, const char* message, int error);

#endif
