// SPDX-License-Identifier: MIT
// d88patch: patches of the game's files, made from an original and its edit, applied to
// any copy whose files are the original's, whatever the copy's layout.
#ifndef D88PATCH_D88PATCH_H
#define D88PATCH_D88PATCH_H

// The whole command: `d88patch PATCH d88file newd88file [DiskNo.]`, `d88patch -n PATCH
// d88file [DiskNo.]` and `d88patch --make PATCH original [edited]`; the exit status,
// with standard output checked.
int RunD88Patch(int argc, char** argv);

#endif
