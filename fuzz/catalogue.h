// SPDX-License-Identifier: MIT
// A catalogue of D88 images, well formed and damaged, made with the project's own
// image writer: the fuzzers' seed corpus is written from it, and the robustness tests
// run the tool on every entry.
#ifndef D88CUT_FUZZ_CATALOGUE_H
#define D88CUT_FUZZ_CATALOGUE_H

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
    int forcedKind;    // the disk number to give on the command line, 0 for none
};

// Every well-formed and every damaged image of the catalogue.
std::vector<Entry> Entries();

}  // namespace catalogue

#endif
