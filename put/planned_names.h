// SPDX-License-Identifier: MIT
// The game's file names, and the one rule of a name close to one of them (another case,
// an extension as in "OP1.bin", a copy's number as in "CHR1A (1)"), for the names that
// d88put finds in the folder and the names that it is given with -f.
#ifndef D88PUT_PLANNED_NAMES_H
#define D88PUT_PLANNED_NAMES_H

#include <cstddef>

// The planned name that `name` is close to, or null (for a planned name itself too).
const char* PlannedNameNear(const char* name);

// True when `b`, of `length` letters and no more, is `a`'s first `length` letters
// without regard to case.
bool SameLetters(const char* a, const char* b, std::size_t length);

#endif
