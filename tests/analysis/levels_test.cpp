/*
 * Tests the level measurement of the analysis directly, without running the tool. window_size_for
 * gives the samples per window, level_of turns a window's mean square into an integer level, and
 * measure_levels walks a loaded audio_data store window by window. find_silence_level then picks
 * the silence level from those levels. Recordings are built in memory with wav_builder and loaded
 * through audio_file into a store, and measure_levels writes its verbose text to an ostringstream.
 */
#include "levels.h"

#include "audio_data.h"
#include "audio_file.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Expected both for mean squares that saturate and for verbose offsets that divide by zero.
constexpr int level_max = std::numeric_limits<int>::max();

// Loads WAV bytes into a fresh store the way the tool does, from memory.
void load_store(audio_data& store, const std::vector<uint8_t>& bytes)
{
    // A failed ASSERT here returns only from this helper, not from the calling test.
    audio_file file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(store.load(file, 0), 0);
}

struct window_size_case {
    uint32_t rate;
    uint32_t size;
};

class WindowSize : public ::testing::TestWithParam<window_size_case> {};

TEST_P(WindowSize, IsATenthOfTheRateAsTheFloatTenthGivesIt)
{
    EXPECT_EQ(window_size_for(GetParam().rate), GetParam().size);
}

// The sizes equal the rate times the float nearest 0.1, a little above a tenth, truncated:
// 67108869 gives 6710887.000000007, so 6710887, where integer division gives 6710886, and
// 4294967295 gives 429496735.9, so 429496735. Below 10 Hz the window is empty.
INSTANTIATE_TEST_SUITE_P(Rates, WindowSize,
                         ::testing::Values(window_size_case{0, 0}, window_size_case{9, 0}, window_size_case{10, 1},
                                           window_size_case{19, 1}, window_size_case{100, 10},
                                           window_size_case{8000, 800}, window_size_case{11025, 1102},
                                           window_size_case{44100, 4410}, window_size_case{67108868, 6710886},
                                           window_size_case{67108869, 6710887},
                                           window_size_case{4294967295u, 429496735}));

struct level_case {
    float mean_square;
    int level;
};

class LevelOf : public ::testing::TestWithParam<level_case> {};

// Expected as the square root of the mean square times 100000, truncated; values beyond the int
// range become its maximum and NaN becomes 0.
TEST_P(LevelOf, TruncatesAndSaturates)
{
    EXPECT_EQ(level_of(GetParam().mean_square), GetParam().level);
}

// 0.5 gives 0.70710678 × 100000 = 70710.678, truncated to 70710; 9e8 has root 30000, and 30000 ×
// 100000 exceeds the int range.
INSTANTIATE_TEST_SUITE_P(
    MeanSquares, LevelOf,
    ::testing::Values(level_case{0.0f, 0}, level_case{0.25f, 50000}, level_case{1.0f, 100000},
                      level_case{0.5f, 70710}, level_case{0.0001f, 999}, level_case{9e8f, level_max},
                      // The root is taken in double: in float these would give 0 and 1.
                      level_case{1e-10f, 1}, level_case{4e-10f, 2},
                      level_case{std::numeric_limits<float>::infinity(), level_max},
                      level_case{std::numeric_limits<float>::quiet_NaN(), 0}));

// One 8000 Hz float window (800 samples) per entry, each built by its own rule.
struct window_rule {
    const char* what;
    std::function<float(int)> sample;
    int level;
};

TEST(MeasureLevels, LevelOfEachWindowFromItsSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const double pi = std::acos(-1.0);
    // The sine has a period of 80 samples, so ten periods fill the window exactly, its mean square
    // is 0.5 and the level 70710, as for level_of(0.5).
    const std::vector<window_rule> rules = {
        {"all 0.5", [](int) { return 0.5f; }, 50000},
        {"all -0.5", [](int) { return -0.5f; }, 50000},
        {"all 1.0", [](int) { return 1.0f; }, 100000},
        {"all 0", [](int) { return 0.0f; }, 0},
        // The mean square is rounded to float (just below 0.0001) before the root.
        {"all 0.01", [](int) { return 0.01f; }, 999},
        {"all 0.001", [](int) { return 0.001f; }, 100},
        {"all 0.00001", [](int) { return 0.00001f; }, 0},
        {"sine of amplitude 1, ten periods",
         [pi](int i) { return static_cast<float>(std::sin(2.0 * pi * i / 80.0)); }, 70710},
        {"one NaN sample", [nan](int i) { return i == 400 ? nan : 0.5f; }, 0},
        {"one infinite sample", [inf](int i) { return i == 3 ? -inf : 0.0f; }, level_max},
        {"beyond 21474.83647", [](int) { return 30000.0f; }, level_max},
    };
    // All windows are concatenated into one recording, so window k of the store holds rule k.
    std::vector<float> samples;
    std::vector<int> expected;
    for (const window_rule& rule : rules) {
        for (int i = 0; i < 800; ++i)
            samples.push_back(rule.sample(i));
        expected.push_back(rule.level);
    }

    audio_data store;
    load_store(store, wav_float(samples, 8000));
    std::ostringstream out;
    // Non-verbose measurement must write nothing to the stream.
    const window_levels levels = measure_levels(store, false, out);
    ASSERT_EQ(levels.rms_levels.size(), rules.size());
    for (size_t k = 0; k < rules.size(); ++k)
        EXPECT_EQ(levels.rms_levels[k], expected[k]) << rules[k].what;
    EXPECT_EQ(out.str(), "") << "diagnostics only with verbose";
    // The duration is samples over rate in float: 11 × 800 = 8800 samples at 8000 Hz are 1.1 s.
    EXPECT_EQ(levels.audio_duration, static_cast<float>(samples.size()) / 8000.0f);
}

struct window_count_case {
    uint32_t rate;
    uint32_t samples;
    std::vector<int> levels; // the last sample is 1.0, every other 0
    float duration;
};

class WindowCount : public ::testing::TestWithParam<window_count_case> {};

// A short last window is averaged over the samples it has, not over a whole window.
TEST_P(WindowCount, LastWindowTakesWhatIsLeft)
{
    const window_count_case& c = GetParam();
    std::vector<float> samples(c.samples, 0.0f);
    // Only the final sample is non-zero, so only the last window has a level, and that level shows
    // how many samples the window averaged.
    samples.back() = 1.0f;
    audio_data store;
    load_store(store, wav_float(samples, c.rate));
    std::ostringstream out;
    const window_levels levels = measure_levels(store, false, out);
    EXPECT_EQ(levels.rms_levels, c.levels);
    EXPECT_EQ(levels.audio_duration, c.duration);
}

// 44101 samples at 44100 Hz leave one sample for an eleventh window, whose mean square is 1 and
// level 100000; at 10 Hz each window is a single sample.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WindowCount,
    ::testing::Values(
        // 4410 samples of which one is 1.0: root of 1/4410.
        window_count_case{44100, 44100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1505}, 1.0f},
        window_count_case{44100, 44101, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100000}, 44101.0f / 44100.0f},
        // Fewer samples than a window: one window over all of them (1 of 4: 0.5).
        window_count_case{8000, 4, {50000}, 4.0f / 8000.0f},
        window_count_case{10, 3, {0, 0, 100000}, 0.3f}));

TEST(MeasureLevels, NoSamplesNoWindowsEvenWithVerbose)
{
    // 5 Hz, whose window size is 0, behaves like 8000 Hz when there are no samples: no windows,
    // the empty-histogram silence level 10, and no verbose lines.
    for (uint32_t rate : {8000u, 5u}) {
        audio_data store;
        load_store(store, wav_pcm16({}, rate));
        std::ostringstream out;
        const window_levels levels = measure_levels(store, true, out);
        EXPECT_TRUE(levels.rms_levels.empty()) << rate;
        EXPECT_EQ(levels.silence_level, 10) << rate;
        EXPECT_EQ(out.str(), "") << rate;
    }
}

struct offsets_case {
    uint32_t rate;
    std::vector<int> offsets; // one window each
};

class VerboseOffsets : public ::testing::TestWithParam<offsets_case> {};

// The offset divides by the whole kilohertz of the rate, so it drifts for the
// other rates, and below 1000 Hz it divides by zero.
TEST_P(VerboseOffsets, OneLinePerWindowThenTheSilenceLevel)
{
    const offsets_case& c = GetParam();
    const uint32_t window = window_size_for(c.rate);
    // window_size_for is used so the windows line up with the store's, e.g. 1102 samples at 11025
    // Hz.
    std::vector<int16_t> samples(window * c.offsets.size(), 0);
    // 3277 / 32768 is just above 0.1, so these windows measure 10000.
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = (k / window) % 2 == 0 ? 3277 : 0; // level 10000 or 0, alternating
    audio_data store;
    load_store(store, wav_pcm16(samples, c.rate));
    std::ostringstream out;
    const window_levels levels = measure_levels(store, true, out);

    std::string expected;
    for (size_t k = 0; k < c.offsets.size(); ++k)
        expected += "Offset: " + std::to_string(c.offsets[k]) + ", RMS: " + (k % 2 == 0 ? "10000" : "0") + "\n";
    // Alternating levels tie when the count is even, and the tie goes to the smaller, 0; an odd
    // count has one more window at 10000.
    expected += "Discovered silence level: " + std::string(c.offsets.size() % 2 == 0 ? "0" : "10000") + "\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(levels.rms_levels.size(), c.offsets.size());
}

// The offset is k times the window over the whole kilohertz: at 44100 Hz, 5 × 4410 / 44 = 501.1,
// printed 501; at 11025 Hz, 6 × 1102 / 11 = 601.1. Below 1000 Hz the first window prints 0 and the
// rest the int maximum.
INSTANTIATE_TEST_SUITE_P(Rates, VerboseOffsets,
                         ::testing::Values(offsets_case{8000, {0, 100, 200, 300}},
                                           offsets_case{1000, {0, 100, 200}},
                                           offsets_case{44100, {0, 100, 200, 300, 400, 501}},
                                           offsets_case{11025, {0, 100, 200, 300, 400, 500, 601}},
                                           offsets_case{500, {0, level_max, level_max}},
                                           offsets_case{10, {0, level_max}}));

struct silence_case {
    std::vector<int> levels;
    int silence;
};

class SilenceLevel : public ::testing::TestWithParam<silence_case> {};

TEST_P(SilenceLevel, MostFrequentSmallestOnTies)
{
    // The silence level is the most frequent level, the smallest of equally frequent ones, and 10
    // when there are no levels.
    EXPECT_EQ(find_silence_level(GetParam().levels), GetParam().silence);
}

// In the last case 10, 20 and 30 each occur twice and 1 and 2 once, so 10 wins.
INSTANTIATE_TEST_SUITE_P(Histograms, SilenceLevel,
                         ::testing::Values(silence_case{{}, 10}, silence_case{{42}, 42},
                                           silence_case{{7, 3, 7, 3, 5}, 3}, silence_case{{9, 8, 7}, 7},
                                           silence_case{{100, 0, 100, 0}, 0}, silence_case{{5, 5, 9, 9, 9}, 9},
                                           silence_case{{level_max, level_max, 0}, level_max},
                                           silence_case{{20, 10, 30, 10, 20, 30, 1, 2}, 10}));

TEST(MeasureLevels, SilenceLevelFromTheStore)
{
    // Levels 50000, 0, 50000, 100000, 0: a tie between 0 and 50000.
    std::vector<float> samples;
    // Each value fills one 100-sample window at 1000 Hz.
    for (float v : {0.5f, 0.0f, 0.5f, 1.0f, 0.0f})
        samples.insert(samples.end(), 100, v);
    audio_data store;
    load_store(store, wav_float(samples, 1000));
    std::ostringstream out;
    EXPECT_EQ(measure_levels(store, false, out).silence_level, 0);
}

} // namespace
