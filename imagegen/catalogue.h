// SPDX-License-Identifier: MIT
// A catalogue of D88 images, well formed and damaged, made with the project's own
// image writer: the fuzzers' seed corpus is written from it, and the robustness tests
// run the tool on every entry.
#ifndef D88GEN_CATALOGUE_H
#define D88GEN_CATALOGUE_H

#include <string>
#include <vector>

#include "imagegen/d88writer.h"

namespace catalogue {

// A game disk of kind 1 to 6 that stores only the tracks its kind's probes and plan
// read (and the probe tracks of the kinds tried before it), to keep images small.
d88gen::Disk TrimmedGameDisk(int kind);

struct Entry {
    std::string name;  // a file name: letters, digits, '-'
    d88gen::Bytes image;
    int forcedKind;  // the disk number to give on the command line, 0 for none
};

// Images whose every lookup would walk far, the small forms in the catalogue and the
// large ones in the benchmark. Both end in a second, empty disk header whose size
// brings the directory back to the first disk, so that 32 of its 64 entries are that
// disk.
//
// A runaway walk: every track entry of the disk points at one run of `records` empty
// records whose first carries the sector count 65535 and every other the count 1, so
// that no count ends the walk; behind the run, the records of the opening disk's
// track 0, which no walk reaches.
d88gen::Bytes RunawayWalkImage(std::uint32_t records);

// Long legitimate walks: the game disk of `kind` (as TrimmedGameDisk) with each of
// `longTracks` made 65,535 records long by empty records in front of its sectors, and
// every record of those tracks carrying the count 65535.
d88gen::Bytes LongTracksImage(int kind, const std::vector<int>& longTracks);

// Every well-formed and every damaged image of the catalogue.
std::vector<Entry> Entries();

}  // namespace catalogue

#endif
