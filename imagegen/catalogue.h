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

// Two disk headers whose tracks start at different records of one chain of records,
// the directory wrapping from the second back to the first. The chain holds
// `fillers` empty records, then the records of the tracks that the game disk of
// `kind` (as TrimmedGameDisk) reads, every record carrying the count 65535; the first
// disk's tracks start at the chain's first records, one each, the second disk's at
// the next, and the record before the second disk's holds the second disk header as
// its data. Each record's data is at least `dataSize` bytes long, the sectors' bytes
// first: with 0 the records lie as close as they can, with more than the reader's
// window they lie so far apart that the window holds one header at most.
d88gen::Bytes ChainedTracksImage(int kind, std::uint32_t fillers, std::uint32_t dataSize);

// Every well-formed and every damaged image of the catalogue.
std::vector<Entry> Entries();

}  // namespace catalogue

#endif
