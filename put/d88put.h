// SPDX-License-Identifier: MIT
// d88put: the files that d88cut cut from an image, edited, put back into a copy of it.
#ifndef D88PUT_D88PUT_H
#define D88PUT_D88PUT_H

// The whole command, `d88put [-f NAME]... d88file newd88file [DiskNo.]` or `d88put -n
// [-f NAME]... d88file [DiskNo.]`: the exit status, with standard output checked.
int RunD88Put(int argc, char** argv);

#endif
