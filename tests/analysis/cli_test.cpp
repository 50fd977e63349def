#include "run_tool.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

namespace {

TEST(Cli, NoArgumentsPrintNothing)
{
    const tool_result r = run_veltrask({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

} // namespace
