// SPDX-License-Identifier: MIT
// What the account's values mean, in the words of the two reports: the names of the
// format's bytes (from the format's vocabulary), the phrases of the text report and
// the fixed words of the JSON document for each verdict, so that both reports say one
// thing of each.
#ifndef D88INFO_MEANINGS_H
#define D88INFO_MEANINGS_H

#include <cstdint>

#include "game/recognition.h"
#include "info/account.h"

const char* Plural(std::int32_t count, const char* one, const char* many);

// The names of a media type, a record's status, density and deleted mark, and
// "unknown" for a value that the format does not name.
const char* MediaTypeName(std::int32_t value);
// The media type's name, or null for a value that the format does not name.
const char* KnownMediaTypeName(std::int32_t value);
const char* StatusName(std::uint8_t value);
const char* DensityName(std::uint8_t value);
const char* DeletedMarkName(std::uint8_t value);

// The JSON words of a probe's result, a sector's finding, a file's outcome and reason
// (null for FileReason::None), and a disk's verdict (null for its reason when it is
// extracted).
const char* ProbeResultWord(ProbeResult result);
const char* FindingWord(SectorFinding finding);
const char* OutcomeWord(FileOutcome outcome);
const char* FileReasonWord(FileReason reason);
const char* SkipReasonWord(DiskVerdict verdict);

// The text report's phrase of a file that is not written, behind "not written, ".
const char* NotWrittenText(FileReason reason);

// The symbolic name of an errno value ("EISDIR"); null for 0 or a value not named here.
const char* ErrnoName(int error);

#endif
