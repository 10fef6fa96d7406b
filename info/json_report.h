// SPDX-License-Identifier: MIT
// The account as one JSON document for scripts and the web page (its keys in
// docs/report-format.md), and the error document of a failure that leaves none.
#ifndef D88INFO_JSON_REPORT_H
#define D88INFO_JSON_REPORT_H

#include "info/account.h"

void JsonImage(const char* path, const ImageAccount& account);
void JsonTrack(const char* path, const TrackAccount& track);

// `{"format": 1, "image": PATH, "error": WORD, "message": MESSAGE}`; where `error` is
// an errno value (not -1), also `"reason"`, the system's text of it, and `"errno"`, its
// symbolic name, both null for 0 or a value the system does not name.
void JsonError(const char* path, const char* word, const char* message, int error);

#endif
