#include <gtest/gtest.h>

#include <cstdlib>

#include "imagegen/game_disks.h"
#include "tests/support.h"

using namespace testing_support;

namespace {

// The binary under test: the one just built, or D88CUT_BINARY where that is set.
std::string ToolBinary()
{
    const char* binary = std::getenv("D88CUT_BINARY");
    return binary != nullptr && *binary != '\0' ? binary : D88CUT_BINARY;
}

}  // namespace

TEST(ToolEndToEnd, NoArgumentGivesUsage)
{
    ScratchDir dir;
    const RunResult run = RunProgram(ToolBinary(), {"d88cut"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ToBytes("Usage: d88cut [d88file] (DiskNo.)\n"));
}
