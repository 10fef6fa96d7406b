#include <gtest/gtest.h>

#include "d88/d88image.h"
#include "tests/support.h"

TEST(DecodeLE, ReadsLowByteFirst)
{
    const std::uint8_t size[] = {176, 2, 0, 0};
    EXPECT_EQ(DecodeLE32(size), 688u);
}
