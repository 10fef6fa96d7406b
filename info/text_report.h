// SPDX-License-Identifier: MIT
// The account as the text report for people: one block per disk, or one line pair per
// record of a track.
#ifndef D88INFO_TEXT_REPORT_H
#define D88INFO_TEXT_REPORT_H

#include "info/account.h"

void PrintImage(const char* path, const ImageAccount& account);
void PrintTrack(const TrackAccount& track);

// Each known-good set of which a part was found: every part, found where or missing.
void PrintSets();

#endif
