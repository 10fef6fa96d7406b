// SPDX-License-Identifier: MIT
// Standard output for both reports: UTF-8 through console/'s writers, every write
// checked as it is made, so that the reason of the first failure is the one reported.
#ifndef D88INFO_OUTPUT_H
#define D88INFO_OUTPUT_H

void OutText(const char* text);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Out(const char* format, ...);

// Forgets the failures of an earlier run of the program.
void ResetOutput();

// `text` (a literal) goes out before the next text that does, if any does.
void OutBeforeNext(const char* text);

// True once any text has been written.
bool AnyOutput();

// Flushes standard output; the errno of the first write that failed, 0 when all of
// the report has left the process.
int FinishOutput();

#endif
