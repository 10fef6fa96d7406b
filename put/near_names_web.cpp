// SPDX-License-Identifier: MIT
// The page lists the files it was given itself, and tells their names and disks.
#include "put/near_names.h"

void FindDirectoryNames(const PutSet&, bool)
{
}

void SayDirectoryNames()
{
}

void ListDirectoryNames(const char*)
{
}
