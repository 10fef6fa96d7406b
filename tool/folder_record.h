// SPDX-License-Identifier: MIT
// d88cut's side of the folder's record (record/record.h): each planned file written so
// that an edit not yet put is never lost, and the record of what the run wrote.
#ifndef D88CUT_FOLDER_RECORD_H
#define D88CUT_FOLDER_RECORD_H

#include <cstdint>

#include "game/plans.h"

// Writes a planned file of disk kind `kind`, cut under `diskNo` (0 for none), at its
// name. Where the folder has a record, a file that stands there and is neither these
// bytes nor the record's entry for the name (an edit not yet put; with a damaged record,
// or none for the name, any file that differs) is first kept under a new name, and said.
// The first write of a run reads the record; a name written earlier in the same run, and
// any name in a folder without a record, is replaced outright. False when the file was
// not written (the caller says so).
// `slot` is the file's place among the plans' files (record/record.h's PlanSlot).
bool WriteCutFile(const char* name, int slot, const std::uint8_t* bytes, std::int32_t size,
                  int kind, int diskNo);

// Forgets the record of an earlier run in the same process (the fuzzers and the page
// run the cut more than once): the next write reads the folder's record afresh.
void StartFolderRecord();

// Where the run of `cut` is best read: in place at the end of the record that the run
// forms, so that the file's bytes need no copy into it, or `buffer` where they do not
// fit there. Reads the folder's record at the first run.
std::uint8_t* RunInRecord(const Cut& cut, std::uint8_t* buffer);

// After the last file: the record of the folder, its entries for the names this run
// wrote replaced and the others kept, written atomically as `.d88base`; nothing when
// the run wrote no file, or where that name is the image itself. False, said, when the
// record could not be written.
bool FinishFolderRecord();

#endif
