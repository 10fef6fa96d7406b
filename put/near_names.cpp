// SPDX-License-Identifier: MIT
#include "put/near_names.h"

#include <cstdio>
#include <cstring>

#include "console/entry_name.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "put/directory_file.h"
#include "put/planned_names.h"
#include "put/put_messages.h"

namespace {

struct NearNames {
    const PutSet* set;
    NearName* names;
    int room;
    int count;
};
NearNames search;
void VisitNearName(const char* name, void*)
{
    const char* planned = PlannedNameNear(name);
    if (planned == nullptr || search.count == search.room) {
        return;
    }
    // Another case of a planned name that stands present: where the file system ignores
    // case it is that very file; where it does not, a twin beside it, told.
    const PutSet& set = *search.set;
    for (int f = 0; f < set.count; ++f) {
        if (std::strcmp(set.files[f].name, planned) == 0 &&
            set.files[f].state != PutState::Absent &&
            SameLetters(name, planned, std::strlen(name)) && SameFiles(name, planned)) {
            return;
        }
    }
    NearName& near = search.names[search.count++];
    std::snprintf(near.name, sizeof near.name, "%s", name);
    near.planned = planned;
}

}  // namespace

int FindNearNames(const PutSet& set, NearName* names, int room)
{
    search = {&set, names, room, 0};
    ListCurrentDirectory(VisitNearName, nullptr);
    // In the order of their names, whatever order the directory lists them in.
    for (int i = 1; i < search.count; ++i) {
        const NearName moving = names[i];
        int j = i;
        for (; j > 0 && std::strcmp(names[j - 1].name, moving.name) > 0; --j) {
            names[j] = names[j - 1];
        }
        names[j] = moving;
    }
    return search.count;
}

namespace {

// True for a name in the set whatever its state, Absent included.
bool Collected(const PutSet& set, const char* name)
{
    for (int f = 0; f < set.count; ++f) {
        if (std::strcmp(set.files[f].name, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A run ends at a name that is collected or not in the directory, and at the end of its kind's
// plan. If the third of four planned names is missing, the first two make one run and the fourth
// another.
int FindAbsentRuns(const PutSet& set, AbsentRun* runs, int room)
{
    int count = 0;
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        PlanRoom plan;
        bool inRun = false;
        for (const Cut* cut = ListPlan(kind, plan); cut->name != nullptr; ++cut) {
            if (Collected(set, cut->name) || !StandsInDirectory(cut->name)) {
                inRun = false;
                continue;
            }
            // When `runs` is full `inRun` stays false, so names behind a gap cannot stretch the
            // last stored run.
            if (!inRun && count < room) {
                runs[count].kind = kind;
                std::snprintf(runs[count].first, sizeof runs[count].first, "%s", cut->name);
                ++count;
                inRun = true;
            }
            if (inRun) {
                // Set at the first name too, so a run of one has `first` equal to `last`, which
                // FormatAbsentNames relies on.
                std::snprintf(runs[count - 1].last, sizeof runs[count - 1].last, "%s", cut->name);
            }
        }
    }
    return count;
}

namespace {

constexpr std::size_t kDetailRoom = 400;

// The planned files that stand in the directory although the image yields them from no
// disk, told on a terminal and by -n; looked for only there, and when no planned file is
// present.
AbsentRun absentRuns[kMaxAbsentRuns];
int absentRunCount = 0;

// At most 7 + 4 + 7 characters and a null, 19 in all, within the callers' 32.
void FormatAbsentNames(const AbsentRun& run, char* out, std::size_t room)
{
    if (std::strcmp(run.first, run.last) == 0) {
        std::snprintf(out, room, "%s", run.first);
    } else {
        std::snprintf(out, room, "%s to %s", run.first, run.last);
    }
}

// The DiskNo. the disks were taken under: then the other disks were not looked at.
int absentForcedKind = 0;

void SayAbsentDisks()
{
    char names[32];
    char detail[kDetailRoom];
    for (int i = 0; i < absentRunCount; ++i) {
        FormatAbsentNames(absentRuns[i], names, sizeof names);
        if (absentForcedKind != 0) {
            char number[4];
            std::snprintf(number, sizeof number, "%d", absentForcedKind);
            WriteMessage(kNotLookedAtMessage, names, number);
            continue;
        }
        std::snprintf(detail, sizeof detail, "%s: %s", names,
                      kDiskKinds[absentRuns[i].kind].english);
        WriteMessage(kAbsentDiskMessage, detail);
    }
}

void ListAbsentDisks(const char* imagePath)
{
    char names[32];
    for (int i = 0; i < absentRunCount; ++i) {
        FormatAbsentNames(absentRuns[i], names, sizeof names);
        // The format must take three strings in this order: names, disk, image.
        std::printf(kNotPutLine, names, kDiskKinds[absentRuns[i].kind].english, imagePath);
    }
}

// Names in the directory close to a planned one, found on a terminal and by -n.
NearName nearNames[kMaxNearNames];
int nearNameCount = 0;

// A folder's name as that stream shows it (console/entry_name.h).
struct ShownNearName {
    char text[4 * sizeof nearNames[0].name];
    ShownNearName(const NearName& near, TextEncoding stream)
    {
        FormInputName(near.name, std::strlen(near.name), stream, text, sizeof text);
    }
};

void SayNearNames()
{
    char detail[kDetailRoom];
    for (int i = 0; i < nearNameCount; ++i) {
        const ShownNearName shown(nearNames[i], StandardErrorEncoding());
        std::snprintf(detail, sizeof detail, "%s -> %.7s", shown.text, nearNames[i].planned);
        WriteMessage(kNearNameMessage, detail);
    }
}

void ListNearNames()
{
    for (int i = 0; i < nearNameCount; ++i) {
        const ShownNearName shown(nearNames[i], StandardOutputEncoding());
        std::printf(kNearNameLine, shown.text, nearNames[i].planned);
    }
}

}  // namespace

void FindDirectoryNames(const PutSet& set, bool nearToo)
{
    absentRunCount = FindAbsentRuns(set, absentRuns, kMaxAbsentRuns);
    absentForcedKind = set.forcedKind;
    nearNameCount = nearToo ? FindNearNames(set, nearNames, kMaxNearNames) : 0;
}

void SayDirectoryNames()
{
    SayAbsentDisks();
    SayNearNames();
}

// Changes nothing, and prints nothing when the last search found nothing.
void ListDirectoryNames(const char* imagePath)
{
    ListAbsentDisks(imagePath);
    ListNearNames();
}
