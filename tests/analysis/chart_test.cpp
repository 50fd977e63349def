#include "chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bars_t = std::vector<std::optional<float>>;

// A column's value from the windows it should take, summed in that order:
// ((sum / count) - min) / range x 100, all in single precision.
std::optional<float> value_of(const std::vector<int>& levels, const std::vector<int>& windows)
{
    if (windows.empty())
        return std::nullopt;
    const auto extremes = std::minmax_element(levels.begin(), levels.end());
    const float range = static_cast<float>(*extremes.second - *extremes.first);
    float sum = 0.0f;
    for (int w : windows)
        sum = sum + static_cast<float>(levels[w]);
    return (sum / static_cast<float>(windows.size()) - static_cast<float>(*extremes.first)) / range * 100.0f;
}

std::vector<std::string> chart_lines(const std::vector<int>& levels, int width)
{
    std::ostringstream out;
    print_chart(levels, width, out);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(out.str().back(), '\n');
    return lines;
}

std::string repeat(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

TEST(Chart, WorkedExampleTenWindowsOnFourColumns)
{
    const std::vector<int> levels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const bars_t bars = chart_columns(levels, 4);
    // Window 5 counts in the second and in the third column.
    const bars_t expected{value_of(levels, {0, 1, 2}), value_of(levels, {3, 4, 5}), value_of(levels, {5, 6, 7}),
                          value_of(levels, {8, 9})};
    EXPECT_EQ(bars, expected);
    EXPECT_NEAR(*bars[0], 11.1f, 0.05f);
    EXPECT_NEAR(*bars[1], 44.4f, 0.05f);
    EXPECT_NEAR(*bars[2], 66.7f, 0.05f);
    EXPECT_NEAR(*bars[3], 94.4f, 0.05f);

    const std::vector<std::string> expected_lines{"    ", "   .", "   .", "   .", "  ..",
                                                  "  ..", " ...", " ...", " ...", "...."};
    EXPECT_EQ(chart_lines(levels, 4), expected_lines);
}

TEST(Chart, ThreeWindowsOnEightyColumns)
{
    const std::vector<int> levels{0, 50, 100};
    const bars_t bars = chart_columns(levels, 80);
    ASSERT_EQ(bars.size(), 80u);
    for (int c = 0; c < 80; ++c) {
        const std::optional<float> expected = c < 14 ? 0.0f : c < 40 ? 50.0f : c < 67 ? std::optional<float>(100.0f)
                                                                                      : std::nullopt;
        EXPECT_EQ(bars[c], expected) << "column " << c;
    }

    const std::vector<std::string> lines = chart_lines(levels, 80);
    ASSERT_EQ(lines.size(), 10u);
    for (int r = 0; r < 10; ++r) {
        // Window 1 (50) shows from the row of threshold 50 down.
        const char middle = (10 - r) * 10 <= 50 ? '.' : ' ';
        EXPECT_EQ(lines[r], repeat(' ', 14) + repeat(middle, 26) + repeat('.', 27) + repeat(' ', 13)) << "row " << r;
    }
}

struct walk_case {
    const char* name;
    std::vector<int> levels;
    int width;
    std::vector<std::vector<int>> columns; // windows each column takes; empty: no value
};

class ChartColumns : public ::testing::TestWithParam<walk_case> {};

TEST_P(ChartColumns, TakeTheWindowsOfTheirPositions)
{
    const walk_case& t = GetParam();
    bars_t expected;
    for (const std::vector<int>& windows : t.columns)
        expected.push_back(value_of(t.levels, windows));
    EXPECT_EQ(chart_columns(t.levels, t.width), expected);
}

// Levels are distinct powers of two, so a wrong set of windows changes the mean.
INSTANTIATE_TEST_SUITE_P(
    Steps, ChartColumns,
    ::testing::Values(
        walk_case{"WholeStepTakesBlocks", {1, 2, 4, 8, 16, 32}, 3, {{0, 1}, {2, 3}, {4, 5}}},
        walk_case{"OneWindowPerColumn", {1, 2, 4}, 3, {{0}, {1}, {2}}},
        // Step 7/3: columns share a window, the last one takes one window less.
        walk_case{"FractionalStep", {1, 2, 4, 8, 16, 32, 64}, 3, {{0, 1, 2}, {2, 3, 4}, {5, 6}}},
        // Step 8/3: starts 0, 2.67, 5.33 take three positions each.
        walk_case{"FractionalStepEightOnThree", {1, 2, 4, 8, 16, 32, 64, 128}, 3, {{0, 1, 2}, {3, 4, 5}, {5, 6, 7}}},
        // Step 0.4: one position per column, one window fills several columns,
        // and the start 3.6 rounds to window 4, past the last.
        walk_case{"FewerWindowsThanColumns", {1, 2, 4, 8}, 10, {{0}, {0}, {1}, {1}, {2}, {2}, {2}, {3}, {3}, {}}},
        walk_case{"OneColumnTakesAll", {5, 1, 9, 3}, 1, {{0, 1, 2, 3}}}),
    [](const ::testing::TestParamInfo<walk_case>& info) { return std::string(info.param.name); });

struct blank_case {
    const char* name;
    std::vector<int> levels;
    int width;
};

class ChartWithoutValues : public ::testing::TestWithParam<blank_case> {};

TEST_P(ChartWithoutValues, PrintsTenBlankLines)
{
    const blank_case& t = GetParam();
    const bars_t bars = chart_columns(t.levels, t.width);
    EXPECT_EQ(bars, bars_t(static_cast<size_t>(t.width), std::nullopt));
    EXPECT_EQ(chart_lines(t.levels, t.width), std::vector<std::string>(10, repeat(' ', t.width)));
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartWithoutValues,
                         ::testing::Values(blank_case{"NoWindows", {}, 80}, blank_case{"NoWindowsNarrow", {}, 3},
                                           blank_case{"ConstantLevel", {37, 37, 37, 37, 37}, 80},
                                           blank_case{"SingleWindow", {1234}, 80},
                                           blank_case{"ZeroWidth", {0, 5, 10}, 0},
                                           blank_case{"ZeroWidthNoWindows", {}, 0}),
                         [](const ::testing::TestParamInfo<blank_case>& info) { return std::string(info.param.name); });

TEST(Chart, ZeroWidthIsTenEmptyLines)
{
    std::ostringstream out;
    print_chart({0, 5, 10}, 0, out);
    EXPECT_EQ(out.str(), repeat('\n', 10));
}

TEST(Chart, RowThresholdsIncludeTheirValue)
{
    // Column values 0, exactly 10, just below 10, just below 100, exactly 100.
    const std::vector<int> levels{0, 1000, 999, 9999, 10000};
    const bars_t bars = chart_columns(levels, 5);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0], 0.0f);
    EXPECT_EQ(bars[1], 10.0f);
    EXPECT_LT(*bars[2], 10.0f);
    EXPECT_LT(*bars[3], 100.0f);
    EXPECT_GT(*bars[3], 90.0f);
    EXPECT_EQ(bars[4], 100.0f);

    std::vector<std::string> expected(10, "   ..");
    expected[0] = "    .";
    expected[9] = " . ..";
    EXPECT_EQ(chart_lines(levels, 5), expected);
}

TEST(Chart, LevelRangeIsTakenFromTheWholeRecording)
{
    // The smallest level is not 0: values are scaled from it.
    const std::vector<int> levels{100, 100, 300, 300};
    EXPECT_EQ(chart_columns(levels, 2), (bars_t{0.0f, 100.0f}));
}

std::vector<uint64_t> walked(float start, float column_step)
{
    std::vector<uint64_t> indices;
    walk_column(start, column_step, [&](uint64_t index) { indices.push_back(index); });
    return indices;
}

TEST(ChartWalk, PositionsRoundHalfUp)
{
    EXPECT_EQ(walked(2.5f, 2.5f), (std::vector<uint64_t>{3, 4, 5}));
    EXPECT_EQ(walked(0.0f, 0.5f), (std::vector<uint64_t>{0}));
    EXPECT_EQ(walked(0.5f, 0.5f), (std::vector<uint64_t>{1}));
    EXPECT_EQ(walked(3.0f, 0.0f), (std::vector<uint64_t>{}));
}

TEST(ChartWalk, BelowTwoToTheTwentyFourPositionsStaySinglePrecision)
{
    // 8388607.5 + 1 rounds to 8388608 in single precision, so window 8388608
    // is taken twice; a double-precision walk would take it once.
    EXPECT_EQ(walked(8388607.5f, 3.5f), (std::vector<uint64_t>{8388608, 8388608, 8388609, 8388610}));
}

TEST(ChartWalk, GoesOnPastTwoToTheTwentyFour)
{
    EXPECT_EQ(walked(16777214.0f, 4.0f), (std::vector<uint64_t>{16777214, 16777215, 16777216, 16777217}));
    EXPECT_EQ(walked(16777216.0f, 2.0f), (std::vector<uint64_t>{16777216, 16777217}));
    EXPECT_EQ(walked(33554432.0f, 4.0f), (std::vector<uint64_t>{33554432, 33554433, 33554434, 33554435}));
}

TEST(ChartWalk, LastColumnOfTwoToTheTwentyFourWindowsEnds)
{
    // 2^24 windows on 7 columns: the last column's bound rounds up to
    // 2^24 + 2, where a single-precision walk would stall at 2^24.
    const float step = 16777216.0f / 7.0f;
    const float start = step * 6.0f;
    ASSERT_GT(start + step, 16777216.0f);
    uint64_t count = 0;
    uint64_t first = 0;
    uint64_t last = 0;
    walk_column(start, step, [&](uint64_t index) {
        if (count++ == 0)
            first = index;
        last = index;
    });
    EXPECT_EQ(first, static_cast<uint64_t>(static_cast<double>(start) + 0.5));
    EXPECT_EQ(last, 16777217u);
    EXPECT_EQ(count, last - first + 1);
}

TEST(Chart, MoreThanTwoToTheTwentyFourWindows)
{
    // Two columns of 8388610 windows. The second ends past 2^24; its last four
    // windows are quiet, so its value is below 100 only if they are counted.
    const size_t n = (size_t(1) << 24) + 4;
    std::vector<int> levels(n, 0);
    std::fill(levels.begin() + n / 2, levels.end() - 4, 1);
    const bars_t bars = chart_columns(levels, 2);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0], 0.0f);
    EXPECT_EQ(bars[1], (8388606.0f / 8388610.0f - 0.0f) / 1.0f * 100.0f);
    EXPECT_LT(*bars[1], 100.0f);
}

} // namespace
