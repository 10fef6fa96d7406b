// SPDX-License-Identifier: MIT
// The character-set converters of a statically linked program: none. A static C library
// would load the converter modules of whatever C library the system has, built for
// another version of it (or another machine), so a program that runs on any
// distribution opens none and d88info shows disk names escaped only, the same on every
// system. Linked in place of iconv_open by -Wl,--wrap=iconv_open.
#include <cerrno>
#include <iconv.h>

extern "C" iconv_t __wrap_iconv_open(const char*, const char*)
{
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}
