/*
 * Runs the veltrask tool on temporary WAV files and checks its --histogram chart: ten lines of 80
 * columns printed before the result line, placed after the silence level and before the speech
 * intervals under --verbose, and absent without the option.
 */
#include "run_tool.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the final newline, so trailing text yields no empty last element.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Alternating +amplitude / -amplitude: every window of it has the same level.
void append_square(std::vector<int16_t>& samples, int16_t amplitude, size_t count)
{
    // Amplitude 10 over four samples gives 10, -10, 10, -10.
    for (size_t i = 0; i < count; ++i)
        samples.push_back(i % 2 == 0 ? amplitude : static_cast<int16_t>(-amplitude));
}

// Three seconds at 1000 Hz (30 windows): quiet, loud, quiet, one second each.
std::vector<uint8_t> quiet_loud_quiet()
{
    std::vector<int16_t> samples;
    append_square(samples, 10, 1000);
    append_square(samples, 10000, 1000);
    append_square(samples, 10, 1000);
    // At 1000 samples per second, each block of 1000 samples lasts one second.
    return wav_pcm16(samples, 1000);
}

// The chart line of quiet_loud_quiet on 80 columns: the columns 26-51 fall on
// the loud windows 10-19, whose value is 100; the quiet ones are at the
// smallest level, 0.
const std::string loud_middle_line = std::string(26, ' ') + std::string(26, '.') + std::string(28, ' ');

struct histogram_case {
    const char* name;
    std::vector<uint8_t> wav;
    std::string chart_line; // every one of the ten lines
};

class HistogramOption : public ::testing::TestWithParam<histogram_case> {};

TEST_P(HistogramOption, TenLinesOfEightyColumnsBeforeTheResult)
{
    const temp_file input(GetParam().wav);
    const tool_result r = run_veltrask({"--input", input.path(), "--histogram"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Checked before splitting, since lines_of cannot tell whether a final newline was missing.
    ASSERT_EQ(r.out.back(), '\n');
    const std::vector<std::string> lines = lines_of(r.out);
    // Ten chart lines plus the result line.
    ASSERT_EQ(lines.size(), 11u) << r.out;
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], GetParam().chart_line) << "line " << i;
    EXPECT_EQ(lines[10].substr(0, 1), "{");
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, HistogramOption,
    ::testing::Values(histogram_case{"LoudMiddle", quiet_loud_quiet(), loud_middle_line},
                      histogram_case{"NoSamples", wav_pcm16({}, 16000), std::string(80, ' ')}),
    [](const ::testing::TestParamInfo<histogram_case>& info) { return std::string(info.param.name); });

TEST(HistogramOption, StandsBetweenSilenceLevelAndSpeechIntervals)
{
    const temp_file input(quiet_loud_quiet());
    const tool_result r = run_veltrask({"--input", input.path(), "--histogram", "--verbose"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = lines_of(r.out);
    size_t silence = 0;
    // rfind with position 0 matches only at the start, so this finds the first line beginning with
    // the prefix.
    while (silence < lines.size() && lines[silence].rfind("Discovered silence level: ", 0) != 0)
        ++silence;
    ASSERT_LT(silence, lines.size()) << r.out;
    // At least silence + 12 lines are needed, so that the ten chart rows and the line after them
    // exist.
    ASSERT_GT(lines.size(), silence + 11) << r.out;
    for (size_t i = silence + 1; i <= silence + 10; ++i)
        EXPECT_EQ(lines[i], loud_middle_line) << "line " << i;
    EXPECT_EQ(lines[silence + 11], "Found speech intervals:");
}

TEST(HistogramOption, AbsentWithoutTheOption)
{
    const temp_file input(quiet_loud_quiet());
    const tool_result r = run_veltrask({"--input", input.path()});
    EXPECT_EQ(r.status, 0);
    // Without --histogram, only one line is printed.
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
}

} // namespace
