// SPDX-License-Identifier: MIT
#include "imagegen/catalogue.h"

#include <algorithm>
#include <set>

#include "imagegen/game_disks.h"

namespace catalogue {

using d88gen::BuildDisk;
using d88gen::BuildImage;
using d88gen::Bytes;
using d88gen::Disk;
using d88gen::MakeGameDisk;
using d88gen::SectorRecord;

namespace {

void PutLE32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutLE16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes Concat(std::vector<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Game(int kind)
{
    return BuildDisk(TrimmedGameDisk(kind));
}

// Offset of the first record of `track` in a built disk.
std::uint32_t TrackEntry(const Bytes& disk, int track)
{
    const std::size_t at = 32 + 4 * static_cast<std::size_t>(track);
    return disk[at] | disk[at + 1] << 8 | disk[at + 2] << 16 |
           static_cast<std::uint32_t>(disk[at + 3]) << 24;
}

// Where the record of sector R = r (counted 1 to 16 in stored order) starts in a built
// game disk.
std::size_t RecordAt(const Bytes& disk, int track, int r)
{
    return TrackEntry(disk, track) + static_cast<std::size_t>(r - 1) * (16 + 256);
}

void KeepTracks(Disk& disk, const std::set<int>& keep)
{
    for (auto it = disk.tracks.begin(); it != disk.tracks.end();) {
        it = keep.count(it->first) != 0 ? std::next(it) : disk.tracks.erase(it);
    }
}

// A formatted disk without signatures, with the probe tracks and the character plan's.
Disk Blank(const std::string& name)
{
    Disk disk = d88gen::MakeBlankDisk(name, name);
    KeepTracks(disk, {0, 1, 2, 16, 19});
    return disk;
}

// The image's disk, then an empty disk header whose size wraps the next disk's offset
// back to 0.
Bytes WrappedToItself(const Bytes& disk)
{
    Bytes back(688, 0);
    PutLE32(back, 28, static_cast<std::uint32_t>(0x100000000u - disk.size()));
    return Concat({disk, back});
}

// An empty record with a sector count of `count` and an ID that no plan asks for
// (R 0), different for each `place` below 65,536.
void PutEmptyRecord(Bytes& bytes, std::uint32_t place, std::uint32_t count)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + 16, 0);
    bytes[at] = static_cast<std::uint8_t>(place >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(place);
    PutLE16(bytes, at + 4, count);
}

}  // namespace

Bytes RunawayWalkImage(std::uint32_t records)
{
    const Bytes opening = Game(1);
    const std::size_t behindAt = RecordAt(opening, 0, 1);
    const Bytes behind(opening.begin() + static_cast<std::ptrdiff_t>(behindAt),
                       opening.begin() + static_cast<std::ptrdiff_t>(behindAt + 16 * (16 + 256)));
    Bytes disk(688, 0);
    const char name[] = "RUNAWAY";
    std::copy(name, name + sizeof name - 1, disk.begin());
    for (int t = 0; t < 164; ++t) {
        PutLE32(disk, 32 + 4 * static_cast<std::size_t>(t), 688);
    }
    disk.reserve(688 + 16 * static_cast<std::size_t>(records) + behind.size() + 688);
    for (std::uint32_t i = 0; i < records; ++i) {
        PutEmptyRecord(disk, i, i == 0 ? 65535 : 1);
    }
    disk.insert(disk.end(), behind.begin(), behind.end());
    PutLE32(disk, 28, static_cast<std::uint32_t>(disk.size()));
    return WrappedToItself(disk);
}

Bytes LongTracksImage(int kind, const std::vector<int>& longTracks)
{
    Disk disk = TrimmedGameDisk(kind);
    for (int track : longTracks) {
        std::vector<SectorRecord>& records = disk.tracks[track];
        const std::size_t fillers = 65535 - records.size();
        std::vector<SectorRecord> all(fillers);
        for (std::size_t i = 0; i < fillers; ++i) {
            all[i].c = static_cast<std::uint8_t>(i >> 8);
            all[i].h = static_cast<std::uint8_t>(i);
            all[i].r = 0;
        }
        all.insert(all.end(), records.begin(), records.end());
        for (SectorRecord& record : all) {
            record.sectorCount = 65535;
        }
        records = std::move(all);
    }
    return WrappedToItself(BuildDisk(disk));
}

Bytes ChainedTracksImage(int kind, std::uint32_t fillers, std::uint32_t dataSize)
{
    const Disk game = TrimmedGameDisk(kind);
    std::vector<int> tracks;
    std::vector<SectorRecord> chain(fillers);
    for (std::uint32_t i = 0; i < fillers; ++i) {
        chain[i].c = static_cast<std::uint8_t>(i >> 8);
        chain[i].h = static_cast<std::uint8_t>(i);
        chain[i].r = 0;
    }
    for (const auto& [track, records] : game.tracks) {
        tracks.push_back(track);
        chain.insert(chain.end(), records.begin(), records.end());
    }
    for (SectorRecord& record : chain) {
        record.sectorCount = 65535;
        if (record.data.size() < dataSize) {
            record.data.resize(dataSize, 0);
        }
    }
    const std::size_t first = tracks.size();  // the second disk's first track
    const std::size_t carrier = first - 1;    // the record that holds the second header
    chain[carrier].data.resize(std::max<std::size_t>(chain[carrier].data.size(), 688), 0);

    // Where each record lies in the image, behind the first header.
    std::vector<std::uint32_t> at(chain.size());
    std::uint32_t offset = 688;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        at[i] = offset;
        offset += 16 + static_cast<std::uint32_t>(chain[i].data.size());
    }
    const std::uint32_t second = at[carrier] + 16;

    const auto header = [&game](std::uint32_t size) {
        Bytes bytes(688, 0);
        std::copy(game.name.begin(),
                  game.name.begin() + std::min<std::size_t>(game.name.size(), 16), bytes.begin());
        bytes[0x1B] = game.mediaType;
        PutLE32(bytes, 28, size);
        return bytes;
    };
    Bytes firstHeader = header(second);
    Bytes secondHeader = header(static_cast<std::uint32_t>(0x100000000u - second));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::size_t entry = 32 + 4 * static_cast<std::size_t>(tracks[i]);
        PutLE32(firstHeader, entry, at[i]);
        PutLE32(secondHeader, entry, at[first + i] - second);
    }
    std::copy(secondHeader.begin(), secondHeader.end(), chain[carrier].data.begin());

    Bytes image = firstHeader;
    image.reserve(offset);
    for (const SectorRecord& record : chain) {
        const std::size_t place = image.size();
        image.resize(place + 16, 0);
        image[place] = record.c;
        image[place + 1] = record.h;
        image[place + 2] = record.r;
        image[place + 3] = record.n;
        PutLE16(image, place + 4, *record.sectorCount);
        image[place + 6] = record.density;
        image[place + 7] = record.deletedMark;
        image[place + 8] = record.status;
        PutLE16(image, place + 14, static_cast<std::uint32_t>(record.data.size()));
        image.insert(image.end(), record.data.begin(), record.data.end());
    }
    return image;
}

Disk TrimmedGameDisk(int kind)
{
    // Recognition reads track 0 (probe 1), track 19 (probe 2) and track 1 (probe 3), each
    // only while the probes before it have not settled the disk.
    std::set<int> keep;
    switch (kind) {
        case 1:
            keep = {0, 1, 2, 66};
            break;
        case 2:
        case 3:
            keep = {0, 19, 2, 16};
            break;
        default:
            keep = {0, 19, 1, 4, 5, 6, 7};
            break;
    }
    Disk disk = MakeGameDisk(kind);
    KeepTracks(disk, keep);
    return disk;
}

std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
    auto add = [&entries](const std::string& name, Bytes image, int kind = 0) {
        entries.push_back({name, std::move(image), kind});
    };

    // Well formed: each kind alone, recognised and forced; all six in one image; two
    // opening disks; a forced kind on a disk of another kind.
    std::vector<Disk> all;
    for (int kind = 1; kind <= 6; ++kind) {
        add("kind" + std::to_string(kind), Game(kind));
        add("kind" + std::to_string(kind) + "-forced", Game(kind), kind);
        all.push_back(TrimmedGameDisk(kind));
    }
    const Bytes six = BuildImage(all);
    add("six-disks", six);
    add("two-opening-disks", Concat({Game(1), Game(1)}));
    add("forced-map3-on-opening", Game(1), 6);
    add("forced-opening-on-map1", Game(4), 1);
    add("forced-real-on-blank", BuildDisk(Blank("BLANK")), 2);
    add("blank-disk", BuildDisk(Blank("BLANK")));

    // The image and its directory.
    add("empty-file", Bytes());
    add("truncated-header-1", Bytes(1, 0));
    const Bytes opening = Game(1);
    add("truncated-header-687", Bytes(opening.begin(), opening.begin() + 687));
    add("header-only", Bytes(opening.begin(), opening.begin() + 688));
    {
        Bytes image = Game(1);
        PutLE32(image, 28, 0);  // disk size 0: the same header 64 times
        add("disk-size-0", image);
        add("disk-size-0-forced", image, 1);
    }
    for (std::uint32_t size : {1u, 16u, 687u}) {
        Bytes image = six;
        PutLE32(image, 28, size);  // the next header is read inside the first disk
        add("disk-size-" + std::to_string(size), image);
    }
    {
        Bytes image = Game(2);
        PutLE32(image, 28, 0xFFFFFFF0u);  // past the end of the file, and wraps the offset
        add("disk-size-past-file", Concat({image, Game(3)}));
    }
    {
        Bytes image = Game(4);
        PutLE32(image, 28, 688);  // the disk ends at its header: no track is in it
        add("disk-size-688", image);
    }
    {
        Bytes one(688, 0);
        PutLE32(one, 28, 688);
        std::vector<Bytes> many(70, one);
        add("seventy-disks", Concat(many));
        add("seventy-disks-then-opening", Concat({Concat(std::vector<Bytes>(66, one)), Game(1)}));
    }
    add("trailing-100-bytes", Concat({six, Bytes(100, 0x55)}));
    {
        Bytes tail(688, 0);
        PutLE32(tail, 28, 688);
        add("trailing-header", Concat({Game(1), tail}));
    }
    {
        Bytes image = Game(1);
        for (int i = 0; i < 17; ++i) {
            image[i] = 'N';  // a name of 17 bytes without a NUL
        }
        image[27] = 0xFF;  // media type 255
        add("long-name-media-255", image);
    }
    {
        Disk disk = TrimmedGameDisk(1);
        disk.name =
            "\x83"
            "f\x83"
            "B\x83X\x83N1";  // a Shift_JIS name: ディスク1
        add("shift-jis-name", BuildDisk(disk));
    }

    // Track tables.
    {
        Bytes image = Game(1);
        PutLE32(image, 32 + 4 * 0, 0);  // the probe track is not stored
        add("track-offset-0", image);
        add("track-offset-0-forced", image, 1);
    }
    {
        Bytes image = Game(4);
        PutLE32(image, 32 + 4 * 4, static_cast<std::uint32_t>(image.size()) + 1);
        add("track-offset-past-disk", image);
    }
    {
        Bytes image = Game(4);
        const std::uint32_t size = static_cast<std::uint32_t>(image.size());
        PutLE32(image, 32 + 4 * 5, size);  // passes: the walk starts behind the disk
        add("track-offset-at-disk-size", Concat({image, Game(5)}));
        add("track-offset-at-disk-size-end", image);
    }
    {
        Bytes image = Game(2);
        PutLE32(image, 32 + 4 * 16, 100);  // records read out of the disk header
        add("track-offset-in-header", image);
    }
    {
        Bytes image = Game(1);
        PutLE32(image, 32 + 4 * 1, TrackEntry(image, 1) + 5);  // not on a record boundary
        add("track-offset-misaligned", image);
    }
    {
        Bytes image = Game(1);
        for (int t = 0; t < 164; ++t) {
            PutLE32(image, 32 + 4 * t, TrackEntry(image, 1));  // every track the same
        }
        add("all-tracks-one", image);
    }

    // Sector records.
    {
        Bytes image = Game(1);
        PutLE16(image, RecordAt(image, 0, 1) + 4, 0);  // sector count 0 on the first record
        add("sector-count-0", image);
        add("sector-count-0-forced", image, 1);
    }
    {
        Bytes image = Game(5);
        for (int r = 1; r <= 16; ++r) {
            PutLE16(image, RecordAt(image, 4, r) + 4, 3);  // the walk ends after 3 records
        }
        add("sector-count-3", image);
    }
    {
        Bytes image = Game(6);
        for (int r = 1; r <= 16; ++r) {
            PutLE16(image, RecordAt(image, 5, r) + 4, 65535);  // the walk runs on past the track
        }
        add("sector-count-65535", image);
    }
    {
        // A hostile track: records with no data, each carrying the count 65535, up to
        // the end of the file.
        Disk disk = TrimmedGameDisk(4);
        std::vector<SectorRecord>& track = disk.tracks[4];
        track.clear();
        for (int i = 0; i < 2000; ++i) {
            SectorRecord record = d88gen::MakeSector(2, 0, 200, 1, Bytes());
            record.sectorCount = 65535;
            track.push_back(record);
        }
        add("empty-records-65535", BuildDisk(disk));
    }
    // Walks of 65,535 records and more on every lookup, each disk 32 times in the
    // directory: a runaway walk whose probe sectors lie behind the 65,535th record,
    // where no lookup finds them, and an opening disk whose track 0 holds its 16
    // sectors behind 65,519 others, where every lookup finds them.
    add("runaway-walk", RunawayWalkImage(65540));
    add("long-track-0", LongTracksImage(1, {0}));
    // Two disks whose tracks start at 14 different records of one chain of records,
    // the map disk's sectors behind 1,000 empty ones; and the opening disk's tracks in
    // one chain of records that lie 16,400 bytes apart, farther than half the reader's
    // window.
    add("chained-tracks", ChainedTracksImage(4, 1000, 0));
    add("far-apart-records", ChainedTracksImage(1, 8, 16384));
    {
        Disk disk = TrimmedGameDisk(1);
        disk.tracks[0][14].data.resize(100);  // R 15 holds 100 bytes
        disk.tracks[1][0].data.resize(0);     // R 1 of track 1 holds nothing
        disk.tracks[0][0].data.resize(150);   // the probe sector ends before the signature does
        add("short-sectors", BuildDisk(disk));
        add("short-sectors-forced", BuildDisk(disk), 1);
    }
    {
        Disk disk = TrimmedGameDisk(2);
        disk.tracks[2][3].data.resize(32);  // the first sector of CHR1A, inside its offset
        add("short-first-sector", BuildDisk(disk));
    }
    {
        Disk disk = TrimmedGameDisk(1);
        disk.tracks[0].erase(disk.tracks[0].begin() + 14);  // R 15 missing
        disk.tracks.erase(66);                              // MUSDRV's track missing
        add("missing-sectors", BuildDisk(disk));
    }
    {
        Disk disk = TrimmedGameDisk(3);
        for (SectorRecord& record : disk.tracks[16]) {
            record.n = 2;  // the run asks for N 1
        }
        disk.tracks[2][6].data.resize(512);  // a larger sector than its code says
        add("other-size-codes", BuildDisk(disk));
    }
    {
        Disk disk = TrimmedGameDisk(1);
        disk.tracks[1].insert(disk.tracks[1].begin(), d88gen::MakeSector(0, 1, 5, 1, 0xEE));
        disk.tracks[0].push_back(disk.tracks[0][0]);
        add("duplicate-ids", BuildDisk(disk));
    }
    {
        // The controller's status, density and deleted mark of the records: an error
        // in a file's first, middle and last sector, deleted data, a status that is
        // no error, and an error on a record that no run reads.
        Disk disk = TrimmedGameDisk(1);
        disk.tracks[0][12].status = 0xB0;  // INTDRV's first sector: data CRC error
        disk.tracks[1][4].status = 0xA0;   // inside OP1: ID CRC error
        disk.tracks[2][0].status = 0xF0;   // OP2's last sector: no data mark
        disk.tracks[66][2].status = 0x10;  // deleted data in MUSDRV: no error
        disk.tracks[66][2].deletedMark = 0x10;
        disk.tracks[66][3].status = 0x30;  // a status of no known meaning
        disk.tracks[66][3].density = 0x40;
        disk.tracks[66][15].status = 0xE0;  // behind MUSDRV's run: never read
        add("error-marked-sectors", BuildDisk(disk));
        Disk map = TrimmedGameDisk(5);
        map.tracks[6][10].status = 0xB0;  // the first sector of MUS207
        add("error-marked-map", BuildDisk(map));
    }
    {
        Bytes image = Game(1);
        PutLE16(image, RecordAt(image, 66, 7) + 14, 65535);  // data size past the file's end
        image.resize(RecordAt(image, 66, 7) + 16 + 100);
        PutLE32(image, 28, static_cast<std::uint32_t>(image.size()));
        add("data-size-past-file", image);
    }
    {
        Bytes image = Game(1);
        PutLE16(image, RecordAt(image, 1, 2) + 14, 65535);  // skips every later record
        add("data-size-65535", image);
    }
    {
        Bytes image = Game(4);
        image.resize(RecordAt(image, 5, 9) + 8);  // the file ends inside a sector header
        add("records-past-file-header", image);
        Bytes data = Game(4);
        data.resize(RecordAt(data, 5, 9) + 16 + 100);  // and inside a sector's data
        add("records-past-file-data", data);
    }
    {
        Bytes image = six;
        image.resize(six.size() / 2);
        add("six-disks-cut-in-half", image);
    }

    // Recognition.
    {
        Disk disk = Blank("BAD KIND");
        d88gen::PutCharacterSignature(disk, 2);
        add("character-kind-byte-2", BuildDisk(disk));
        Disk map0 = Blank("BAD MAP");
        d88gen::PutMapSignature(map0, 0);
        Disk map4 = Blank("BAD MAP");
        d88gen::PutMapSignature(map4, 4);
        add("map-number-0-and-4", BuildImage({map0, map4}));
    }
    {
        Disk disk = TrimmedGameDisk(2);
        d88gen::PutOpeningSignature(disk);  // both signatures: the first probe wins
        add("opening-and-character", BuildDisk(disk));
    }
    return entries;
}

}  // namespace catalogue
