// SPDX-License-Identifier: MIT
#include "put/planned_names.h"

#include <cstdio>
#include <cstring>

#include "game/disk_kind.h"
#include "game/plans.h"

namespace {

// Matches a loosely written file name to the planned name it stands for. The names of every disk
// kind's plan are copied once into a static table, on the first lookup, and results point into
// that table, so callers may keep them. A lookup first rules out exact planned names, then
// shortens the given name and compares what is left without case.
constexpr int kMaxPlannedNames = (kLastDiskKind + 1) * kMaxPlanFiles;
char plannedNames[kMaxPlannedNames][8];
int plannedCount = 0;

void CollectPlannedNames()
{
    plannedCount = 0;
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        PlanRoom room;
        for (const Cut* cut = ListPlan(kind, room); cut->name != nullptr; ++cut) {
            std::snprintf(plannedNames[plannedCount++], sizeof plannedNames[0], "%s", cut->name);
        }
    }
}

// The longest name that can be close to a planned one, as the folder's listing keeps it.
constexpr std::size_t kLongestNearName = 63;

}  // namespace

bool SameLetters(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y) {
            return false;
        }
    }
    // A shorter `b` has already failed in the loop, its terminator matching no letter of `a`, so
    // this read stays inside `b`.
    return b[length] == '\0';
}

// The name without a last extension and without a copy's number in brackets behind it,
// compared without case.
const char* PlannedNameNear(const char* name)
{
    // A count of zero doubles as the mark that the table is not yet filled.
    if (plannedCount == 0) {
        CollectPlannedNames();
    }
    std::size_t length = std::strlen(name);
    if (length > kLongestNearName) {
        return nullptr;
    }
    for (int i = 0; i < plannedCount; ++i) {
        if (std::strcmp(name, plannedNames[i]) == 0) {
            return nullptr;  // a planned name itself
        }
    }
    // Stopping above 1 keeps a leading dot, so ".bin" is not cut to nothing.
    for (std::size_t dot = length; dot > 1; --dot) {
        if (name[dot - 1] == '.') {
            length = dot - 1;
            break;
        }
    }
    if (length > 0 && name[length - 1] == ')') {
        std::size_t open = length - 1;
        while (open > 0 && name[open - 1] >= '0' && name[open - 1] <= '9') {
            --open;
        }
        // At least one digit must stand between the brackets: "CHR1A (1)" has length 9 and `open`
        // 7, is cut to 6, then to 5 without the space.
        if (open > 1 && open < length - 1 && name[open - 1] == '(') {
            length = open - 1;
            while (length > 0 && name[length - 1] == ' ') {
                --length;
            }
        }
    }
    for (int i = 0; i < plannedCount; ++i) {
        if (SameLetters(name, plannedNames[i], length)) {
            return plannedNames[i];
        }
    }
    return nullptr;
}
