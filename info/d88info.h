// SPDX-License-Identifier: MIT
// `d88info IMAGE [DISK TRACK]`: what a D88 image holds, and which of its disks d88cut
// extracts, or why not, and what it will find at the sectors of each file it cuts.
#ifndef D88INFO_D88INFO_H
#define D88INFO_D88INFO_H

// With an image only: every disk of its directory, its layout, the health of its
// records, the probes that recognition reads on it and, for a disk that d88cut
// extracts, each file of the plan with what d88cut finds at its sectors. With a disk
// index and a track number: the IDs, data sizes, densities, deleted marks and
// statuses of that track's sector records. `--help`, `-h` or `--version` as the only
// argument print the help or the version. The report is UTF-8 and goes through
// console/'s writers, so that a Windows console shows it as written. Returns the exit
// status: 1 after a usage error, an image that cannot be opened or a disk or track
// that is not there; 0 otherwise.
int RunD88Info(int argc, char** argv);

#endif
