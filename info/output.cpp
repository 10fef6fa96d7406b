// SPDX-License-Identifier: MIT
#include "info/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "console/console.h"

namespace {

// The errno of the first write to standard output that failed; 0 while all went out.
int outputError = 0;
// Whether any of the report has been written.
bool anyOutput = false;
// Text that goes out before the next text, when any does.
const char* pending = nullptr;

// Every write to standard output is checked as it is made, so that the reason of the
// first failure is the one reported, whatever the calls after it do to errno.
void NoteOutput()
{
    if (outputError == 0 && std::ferror(stdout)) {
        outputError = errno != 0 ? errno : EIO;
    }
}

}  // namespace

void OutText(const char* text)
{
    if (pending != nullptr && text[0] != '\0') {
        const char* before = pending;
        pending = nullptr;
        OutText(before);
    }
    WriteUtf8(stdout, text);
    anyOutput = anyOutput || text[0] != '\0';
    NoteOutput();
}

void Out(const char* format, ...)
{
    // The longest line of the report, a disk name of 16 escaped bytes and its text,
    // is well under this.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    OutText(line);
}

void ResetOutput()
{
    outputError = 0;
    anyOutput = false;
    pending = nullptr;
}

void OutBeforeNext(const char* text)
{
    pending = text;
}

bool AnyOutput()
{
    return anyOutput;
}

int FinishOutput()
{
    // The report counts as written only once all of it has left the process.
    if (std::fflush(stdout) != 0 && outputError == 0) {
        outputError = errno != 0 ? errno : EIO;
    }
    NoteOutput();
    return outputError;
}
