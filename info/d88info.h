// `d88info IMAGE [DISK TRACK]`: what a D88 image holds, and which of its disks d88cut
// extracts, or why not.
#ifndef D88INFO_D88INFO_H
#define D88INFO_D88INFO_H

// With an image only: every disk of its directory, its layout and the probes that
// recognition reads on it. With a disk index and a track number: the IDs and data
// sizes of that track's sector records. Returns the exit status: 1 after a usage
// error, an image that cannot be opened or a disk or track that is not there; 0
// otherwise.
int RunD88Info(int argc, char** argv);

#endif
