// SPDX-License-Identifier: MIT
// The tool's entry point: `d88cut d88file [DiskNo.]`, or `d88cut --help`, `-h`, `--version`.
#ifndef D88CUT_D88CUT_H
#define D88CUT_D88CUT_H

// Checks the command line, opens the image and hands every disk to recognition, or
// only the first when DiskNo. forces its kind. Returns the exit status: 1 after a
// usage error, an image that cannot be opened or an output file that could not be
// written; 0 otherwise.
int RunD88Cut(int argc, char** argv);

#endif
