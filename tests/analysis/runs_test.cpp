/*
 * Checks the speech-run stage, from loud-window detection to the final JSON line. collect_runs
 * turns per-window levels into inclusive runs of loud windows. filter_runs edits a run list in
 * place, dropping single windows, a short or tone-like leading run and a trailing peep.
 * print_intervals and print_result write window indices as seconds at 0.1 s per window, so run(12,
 * 34) prints as 1.2 - 3.4. report_speech chains these stages, and several cases pin the stream
 * format that print_intervals leaves behind for the result line.
 */
#include "runs.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Compares only start and end, which is all EXPECT_EQ needs to match single runs and whole run
// lists.
bool operator==(const speech_interval& a, const speech_interval& b)
{
    return a.start == b.start && a.end == b.end;
}

// Lets gtest print a mismatching run as {start, end} in its failure messages.
std::ostream& operator<<(std::ostream& out, const speech_interval& run)
{
    return out << "{" << run.start << ", " << run.end << "}";
}

namespace {

using runs_list = std::vector<speech_interval>;

// Both bounds are inclusive window indices, so run(23, 23) is a single window.
speech_interval run(uint32_t start, uint32_t end)
{
    speech_interval r;
    r.start = start;
    r.end = end;
    return r;
}

// count windows at level 0, with the given inclusive ranges at level 50000.
std::vector<int> levels_with(uint32_t count, const runs_list& loud)
{
    std::vector<int> levels(count, 0);
    // Every index from start to end is set, so each range must lie below count.
    for (const speech_interval& r : loud)
        for (uint32_t i = r.start; i <= r.end; ++i)
            levels[i] = 50000;
    return levels;
}

// This is the line print_result writes when no run is left, newline included; whole-stage outputs
// end with it.
const std::string not_found = "{\"error\": \"speech not found\"}\n";

struct collect_case {
    const char* what;
    std::vector<int> levels;
    int silence;
    runs_list runs;
};

class CollectRuns : public ::testing::TestWithParam<collect_case> {};

// A window is loud when its level exceeds eight times silence. With silence 5 the threshold is 40,
// so a level of 40 stays quiet and 41 is loud.
TEST_P(CollectRuns, LoudAboveEightTimesSilence)
{
    const collect_case& c = GetParam();
    EXPECT_EQ(collect_runs(c.levels, c.silence), c.runs) << c.what;
}

// Each case gives the levels, the silence level and the expected inclusive runs. A run still open
// at the last window is closed on that window.
const collect_case collect_cases[] = {
    {"no windows", {}, 10, {}},
    {"all at one level", {7, 7, 7, 7}, 7, {}},
    {"threshold 40 is not loud, 41 is", {40, 41, 41, 40, 0, 41}, 5, {run(1, 2), run(5, 5)}},
    {"silence 0: every level above 0 is loud", {0, 1, 0, 2, 2}, 0, {run(1, 1), run(3, 4)}},
    {"a run from the first to the last window", {9, 9, 9}, 1, {run(0, 2)}},
    {"a run reaching the last window is closed there", {0, 0, 90, 0, 90, 90}, 10, {run(2, 2), run(4, 5)}},
    // Compared as floats: 2147483647 becomes 2^31, which equals 8 x 268435456.
    {"float threshold at 2^31", {2147483647, 0}, 268435456, {}},
    {"float threshold just below 2^31", {2147483647, 0}, 268435440, {run(0, 0)}},
};

INSTANTIATE_TEST_SUITE_P(Table, CollectRuns, ::testing::ValuesIn(collect_cases));

// duration counts windows inclusively times 0.1f, so run(0, 9) is 10 x 0.1f = 1.0f exactly. gap_to
// measures from this run's end to the next run's start: 100 - 9 = 91 windows.
TEST(SpeechInterval, LengthAndGapInFloatTenths)
{
    EXPECT_EQ(run(0, 9).duration(), 1.0f);
    EXPECT_LT(run(0, 8).duration(), 1.0f);
    EXPECT_EQ(run(0, 0).duration(), 0.1f);
    EXPECT_EQ(run(5, 9).gap_to(run(100, 120)), 91.0f * 0.1f);
    EXPECT_TRUE(is_single_window(run(23, 23)));
    EXPECT_FALSE(is_single_window(run(23, 24)));
}

// Each interval prints start x 0.1 and end x 0.1 with five decimals, and 12001 x 0.1f shows float
// rounding as 1200.09998. The trailing 1.5 printing as 1.50000 proves the fixed format stays on
// the stream.
TEST(PrintIntervals, FiveDecimalsThatStayInForce)
{
    std::ostringstream out;
    print_intervals("Found speech intervals:", {run(12, 34), run(23, 23), run(12001, 12001)}, out);
    out << 1.5 << "\n";
    EXPECT_EQ(out.str(), "Found speech intervals:\n"
                         "1.20000 - 3.40000\n"
                         "2.30000 - 2.30000\n"
                         "1200.09998 - 1200.09998\n"
                         "1.50000\n");
}

// With no intervals only the heading is written and the format is left alone, so 1.5 still prints
// in default form.
TEST(PrintIntervals, EmptyListLeavesTheDefaultFormat)
{
    std::ostringstream out;
    print_intervals("Speech intervals after tone removal:", {}, out);
    out << 1.5 << "\n";
    EXPECT_EQ(out.str(), "Speech intervals after tone removal:\n1.5\n");
}

struct filter_case {
    const char* what;
    runs_list runs;
    float prefix;
    float duration;
    runs_list kept;
};

class FilterRuns : public ::testing::TestWithParam<filter_case> {};

// The run list is filtered in place, and with verbose off nothing may be written to the stream.
TEST_P(FilterRuns, KeepsTheSpeech)
{
    const filter_case& c = GetParam();
    runs_list runs = c.runs;
    speech_search search;
    search.silence_prefix = c.prefix;
    search.audio_duration = c.duration;
    std::ostringstream out;
    filter_runs(runs, search, out);
    EXPECT_EQ(runs, c.kept) << c.what;
    EXPECT_EQ(out.str(), "") << "diagnostics only with verbose";
}

// These values show that a prefix of 0, a negative prefix, an infinite prefix or NaN never marks
// any gap as a tone.
const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Gaps of the "any prefix" runs: 0.3 s, 10 s and 85 s.
const runs_list spread = {run(0, 9), run(12, 30), run(130, 150), run(1000, 1100)};

// Together the cases fix an order of steps. Single-window runs go first, and if at most one run
// then remains it is kept as is. Next a first run shorter than 10 windows goes. Then the first
// four gaps are tested, and the run after the last qualifying gap becomes the start. Finally at
// most one run ending less than 4 s before the audio end is dropped.
const filter_case filter_cases[] = {
    {"single windows go", {run(2, 2), run(5, 9), run(20, 20)}, 15.0f, 1000.0f, {run(5, 9)}},
    {"only single windows", {run(2, 2), run(20, 20)}, 15.0f, 1000.0f, {}},
    {"a lone run stays, short and at the very end", {run(3, 3), run(598, 599)}, 15.0f, 60.0f, {run(598, 599)}},
    {"first run of 9 windows goes", {run(0, 8), run(20, 40)}, 15.0f, 1000.0f, {run(20, 40)}},
    {"first run of 10 windows stays", {run(0, 9), run(20, 40)}, 15.0f, 1000.0f, {run(0, 9), run(20, 40)}},
    {"only the first run is tested for length",
     {run(0, 2), run(10, 12), run(20, 40)}, 15.0f, 1000.0f, {run(10, 12), run(20, 40)}},
    {"two short runs leave the second", {run(0, 2), run(10, 12)}, 15.0f, 1000.0f, {run(10, 12)}},
    {"the later of two qualifying tone gaps wins",
     {run(0, 9), run(100, 119), run(169, 189), run(284, 300), run(320, 400)}, 15.0f, 1000.0f,
     {run(284, 300), run(320, 400)}},
    {"the fourth gap is examined",
     {run(0, 9), run(30, 39), run(60, 69), run(90, 99), run(199, 209), run(230, 240)}, 15.0f, 1000.0f,
     {run(199, 209), run(230, 240)}},
    {"the fifth gap is not",
     {run(0, 9), run(30, 39), run(60, 69), run(90, 99), run(120, 129), run(229, 239)}, 15.0f, 1000.0f,
     {run(0, 9), run(30, 39), run(60, 69), run(90, 99), run(120, 129), run(229, 239)}},
    {"tone gaps are counted after the short first run is gone",
     {run(0, 4), run(20, 29), run(120, 140)}, 15.0f, 1000.0f, {run(120, 140)}},
    {"a prefix of 50 finds the 85 s gap", spread, 50.0f, 1000.0f, {run(1000, 1100)}},
    {"prefix 0", spread, 0.0f, 1000.0f, spread},
    {"negative prefix", spread, -2.0f, 1000.0f, spread},
    {"infinite prefix", spread, inf, 1000.0f, spread},
    {"negative infinite prefix", spread, -inf, 1000.0f, spread},
    {"NaN prefix", spread, nan, 1000.0f, spread},
    {"last window 4.0 s before the end stays", {run(0, 20), run(100, 560)}, 15.0f, 60.0f,
     {run(0, 20), run(100, 560)}},
    {"last window 3.9 s before the end is a peep", {run(0, 20), run(100, 561)}, 15.0f, 60.0f, {run(0, 20)}},
    {"only one peep goes", {run(0, 20), run(500, 570), run(580, 590)}, 15.0f, 60.0f, {run(0, 20), run(500, 570)}},
    {"short first run and peep empty the list", {run(0, 4), run(100, 580)}, 15.0f, 60.0f, {}},
    {"tone and peep empty the list", {run(0, 9), run(100, 580)}, 15.0f, 60.0f, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, FilterRuns, ::testing::ValuesIn(filter_cases));

struct tone_case {
    float prefix;
    uint32_t gap; // next start - end, in windows
    bool tone;
};

class LeadingTone : public ::testing::TestWithParam<tone_case> {};

// A gap qualifies strictly between 0.6 and 2 times the prefix, in float.
TEST_P(LeadingTone, GapBounds)
{
    // The tone is 10 windows long, so the first-run length test keeps it. With prefix 15, a gap of
    // 90 windows is 9.0 s, exactly 0.6 x 15 and so not above the lower bound; 300 windows is 30 s,
    // equal to 2 x 15, and is also excluded.
    const tone_case& c = GetParam();
    const speech_interval tone = run(0, 9);
    const speech_interval speech = run(9 + c.gap, 9 + c.gap + 20);
    runs_list runs = {tone, speech};
    speech_search search;
    search.silence_prefix = c.prefix;
    search.audio_duration = 1000.0f;
    std::ostringstream out;
    filter_runs(runs, search, out);
    EXPECT_EQ(runs, (c.tone ? runs_list{speech} : runs_list{tone, speech}));
}

// For each prefix the cases sit on each bound and one window inside it.
INSTANTIATE_TEST_SUITE_P(
    Bounds, LeadingTone,
    ::testing::Values(tone_case{15.0f, 90, false}, tone_case{15.0f, 91, true}, tone_case{15.0f, 299, true},
                      tone_case{15.0f, 300, false}, tone_case{10.0f, 60, false}, tone_case{10.0f, 61, true},
                      tone_case{10.0f, 199, true}, tone_case{10.0f, 200, false}, tone_case{5.0f, 30, false},
                      tone_case{5.0f, 31, true}, tone_case{5.0f, 99, true}, tone_case{5.0f, 100, false},
                      // 6 x 0.1f and 1 x 0.6f are the same float, 0.6 in double is below both.
                      tone_case{1.0f, 6, false}, tone_case{1.0f, 7, true}));

// A lone run left after single windows are removed returns early, so even verbose mode prints
// nothing.
TEST(FilterRunsVerbose, LoneRunPrintsNothing)
{
    runs_list runs = {run(3, 3), run(598, 599)};
    speech_search search;
    search.audio_duration = 60.0f;
    search.verbose = true;
    std::ostringstream out;
    filter_runs(runs, search, out);
    EXPECT_EQ(out.str(), "");
}

TEST(FilterRunsVerbose, ListAfterToneRemovalThenPeep)
{
    // Gaps of 9.1 s (a tone for the default 15 s), 1.1 s and 3 s.
    runs_list runs = {run(0, 9), run(100, 119), run(130, 400), run(430, 570)};
    speech_search search;
    search.audio_duration = 60.0f;
    search.verbose = true;
    std::ostringstream out;
    filter_runs(runs, search, out);
    // The tone-removal list is printed before the peep is dropped, so it still shows 43.0 - 57.0.
    // Run 430..570 ends 3 s before the 60 s end and goes.
    EXPECT_EQ(out.str(), "Speech intervals after tone removal:\n"
                         "10.00000 - 11.90000\n"
                         "13.00000 - 40.00000\n"
                         "43.00000 - 57.00000\n"
                         "Remove 'peep' in the end.\n");
    EXPECT_EQ(runs, (runs_list{run(100, 119), run(130, 400)}));
}

struct result_case {
    runs_list runs;
    float duration;
    const char* plain;  // the stream's default format
    const char* fixed5; // after an interval list
};

class ResultLine : public ::testing::TestWithParam<result_case> {};

// print_result is run on a fresh stream and on one already set to fixed with five decimals, the
// state print_intervals leaves. The result line follows whatever format its stream holds.
TEST_P(ResultLine, InTheStreamsFormat)
{
    const result_case& c = GetParam();
    std::ostringstream plain;
    print_result(c.runs, c.duration, "1.0.4", plain);
    EXPECT_EQ(plain.str(), std::string(c.plain) + "\n");
    std::ostringstream fixed5;
    fixed5 << std::fixed << std::setprecision(5);
    print_result(c.runs, c.duration, "1.0.4", fixed5);
    EXPECT_EQ(fixed5.str(), std::string(c.fixed5) + "\n");
}

// offset_start is the first run's start x 0.1, and offset_end is the audio duration minus the last
// run's end x 0.1. The duration is what remains. For run(12, 523) in 60 s this gives 1.2, then 60
// - 52.3 = 7.7, then 60 - 1.2 - 7.7 = 51.1. A negative offset_end is printed as it comes.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResultLine,
    ::testing::Values(
        result_case{{}, 60.0f, "{\"error\": \"speech not found\"}", "{\"error\": \"speech not found\"}"},
        result_case{{run(12, 523)},
                    60.0f,
                    R"({"offset_start": 1.2,  "offset_end": 7.7,  "duration": 51.1,  "version": "1.0.4"})",
                    R"({"offset_start": 1.20000,  "offset_end": 7.70000,  "duration": 51.10000,  "version": "1.0.4"})"},
        // From the first run's start to the last run's last window.
        result_case{{run(12, 100), run(200, 523)},
                    60.0f,
                    R"({"offset_start": 1.2,  "offset_end": 7.7,  "duration": 51.1,  "version": "1.0.4"})",
                    R"({"offset_start": 1.20000,  "offset_end": 7.70000,  "duration": 51.10000,  "version": "1.0.4"})"},
        result_case{{run(30, 520)},
                    60.0f,
                    R"({"offset_start": 3,  "offset_end": 8,  "duration": 49,  "version": "1.0.4"})",
                    R"({"offset_start": 3.00000,  "offset_end": 8.00000,  "duration": 49.00000,  "version": "1.0.4"})"},
        result_case{{run(0, 40)},
                    10.0f,
                    R"({"offset_start": 0,  "offset_end": 6,  "duration": 4,  "version": "1.0.4"})",
                    R"({"offset_start": 0.00000,  "offset_end": 6.00000,  "duration": 4.00000,  "version": "1.0.4"})"},
        result_case{{run(12001, 12005)},
                    1300.0f,
                    R"({"offset_start": 1200.1,  "offset_end": 99.5,  "duration": 0.400024,  "version": "1.0.4"})",
                    R"({"offset_start": 1200.09998,  "offset_end": 99.50000,  "duration": 0.40002,  "version": "1.0.4"})"},
        // 1000 s at 11025 Hz has 10005 windows; the last starts at 1000.4 s.
        result_case{{run(0, 10004)},
                    1000.0f,
                    R"({"offset_start": 0,  "offset_end": -0.400024,  "duration": 1000.4,  "version": "1.0.4"})",
                    R"({"offset_start": 0.00000,  "offset_end": -0.40002,  "duration": 1000.40002,  "version": "1.0.4"})"},
        // The duration is taken back from the rounded offset_end, and a
        // million prints in exponent form.
        result_case{{run(1, 3)},
                    1000000.0f,
                    R"({"offset_start": 0.1,  "offset_end": 1e+06,  "duration": 0.2125,  "version": "1.0.4"})",
                    R"({"offset_start": 0.10000,  "offset_end": 999999.68750,  "duration": 0.21250,  "version": "1.0.4"})"}));

struct stage_case {
    const char* what;
    std::vector<int> levels;
    float duration;
    std::string output; // with verbose
};

class WholeStageVerbose : public ::testing::TestWithParam<stage_case> {};

// Uses silence 0 and verbose, so the found list comes first, even with no windows, then any filter
// output, then the result line.
TEST_P(WholeStageVerbose, LinesInOrder)
{
    const stage_case& c = GetParam();
    speech_search search;
    search.audio_duration = c.duration;
    search.verbose = true;
    std::ostringstream out;
    report_speech(c.levels, 0, search, "1.0.4", out);
    EXPECT_EQ(out.str(), c.output) << c.what;
}

// A lone loud window is listed as found and then removed as a single window, leaving the not-found
// line. Run 3..3 goes the same way before any tone list would print.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeStageVerbose,
    ::testing::Values(
        stage_case{"no windows", {}, 0.0f, "Found speech intervals:\n" + not_found},
        stage_case{"a lone loud window", levels_with(30, {run(23, 23)}), 3.0f,
                   "Found speech intervals:\n2.30000 - 2.30000\n" + not_found},
        stage_case{"one run left: no tone list, no peep", levels_with(600, {run(3, 3), run(12, 523)}), 60.0f,
                   "Found speech intervals:\n0.30000 - 0.30000\n1.20000 - 52.30000\n"
                   R"({"offset_start": 1.20000,  "offset_end": 7.70000,  "duration": 51.10000,  "version": "1.0.4"})"
                   "\n"},
        stage_case{"short first run and peep", levels_with(600, {run(0, 4), run(100, 580)}), 60.0f,
                   "Found speech intervals:\n0.00000 - 0.40000\n10.00000 - 58.00000\n"
                   "Speech intervals after tone removal:\n10.00000 - 58.00000\n"
                   "Remove 'peep' in the end.\n" +
                       not_found}));

} // namespace
