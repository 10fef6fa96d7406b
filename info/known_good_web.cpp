// SPDX-License-Identifier: MIT
// The page's build: it offers no known-good lists (d88info's --dat is the command
// line's), so the lists' parser and tables stay out of its module and its weight.
#include "info/known_good.h"

namespace {

ImageCheck none = {};

}  // namespace

void ResetKnownGood()
{
}

bool ReadKnownGoodList(const char*)
{
    return false;
}

bool AnyKnownGoodList()
{
    return false;
}

const ImageCheck& CheckImage(d88::Image&, const ImageAccount&, const char*)
{
    return none;
}

const ImageCheck& LastCheck()
{
    return none;
}

RomFacts FactsOf(std::int32_t)
{
    return {"", "", "", nullptr, "", 0, false};
}

void ForEachSetPart(void (*)(void*, bool, std::int32_t, const FoundPart*), void*)
{
}
