#include "audio_data.h"
#include "sample_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// n copies of each value, the signs alternating, the groups interleaved.
std::vector<float> groups(const std::vector<float>& values, size_t n)
{
    std::vector<float> out;
    for (size_t i = 0; i < n; ++i)
        for (float v : values)
            out.push_back(out.size() % 2 == 0 ? v : -v);
    return out;
}

struct peak_case {
    const char* name;
    std::vector<float> samples;
    float expected;
    bool exact;
};

class MeanPeak : public ::testing::TestWithParam<peak_case> {};

TEST_P(MeanPeak, AveragesPeaksAboveMeanMagnitude)
{
    const peak_case& c = GetParam();
    audio_data store;
    put_floats(store, c.samples);

    const float result = store.mean_peak();

    if (c.exact)
        EXPECT_EQ(result, c.expected);
    else
        EXPECT_FLOAT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeanPeak,
    ::testing::Values(
        // Both sums start at 1: mean magnitude (1 + 1.5) / 5, result (1 + 1.5) / 2.
        peak_case{"TwoPeaks", {0.0f, 0.75f, 0.0f, 0.75f, 0.0f}, 1.25f, true},
        // 0.2 is a local peak below the mean magnitude 0.48.
        peak_case{"PeakBelowMean", {0.1f, 0.9f, 0.1f, 0.2f, 0.1f}, 1.9f, false},
        // Mean magnitude (1 + 0.25) / 5 = 0.25 exactly: a peak must rise above it.
        peak_case{"PeakEqualToMean", {0.0f, 0.25f, 0.0f, 0.0f, 0.0f}, 1.0f, true},
        peak_case{"NegativePeaks", {0.0f, -0.75f, 0.0f, -0.75f, 0.0f}, 1.0f, true},
        peak_case{"FlatTop", {0.0f, 0.75f, 0.75f, 0.0f}, 1.0f, true},
        peak_case{"EndsAreNoPeaks", {0.9f, 0.0f, 0.9f}, 1.0f, true},
        peak_case{"TwoSamples", {0.0f, 0.9f}, 1.0f, true},
        peak_case{"OneSample", {0.9f}, 1.0f, true},
        peak_case{"Empty", {}, 1.0f, true}),
    [](const ::testing::TestParamInfo<peak_case>& info) { return info.param.name; });

TEST(MeanPeak, StoreWithoutFloatSamplesHasNoPeak)
{
    audio_data store;
    store.nSamples = 5;
    EXPECT_EQ(store.mean_peak(), 1.0f);
}

struct band_case {
    const char* name;
    std::vector<float> samples;
    bool found;
    float expected;
    float tolerance; // 0: exact
};

class BandEnergy : public ::testing::TestWithParam<band_case> {};

TEST_P(BandEnergy, MeanSquareInsideTheBand)
{
    const band_case& c = GetParam();
    audio_data store;
    put_floats(store, c.samples);
    bool found = !c.found;

    const float result = store.band_energy(&found);

    EXPECT_EQ(found, c.found);
    if (c.tolerance == 0.0f)
        EXPECT_EQ(result, c.expected);
    else
        EXPECT_NEAR(result, c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandEnergy,
    ::testing::Values(
        // Band (0.011, 0.9): the ten samples of 0.1 and 0.2.
        band_case{"TwoGroupsInside", groups({0.01f, 0.1f, 0.2f, 1.0f}, 5), true, 0.025f, 1e-8f},
        // Equal magnitudes leave an empty band: 0 < 20 / 20, so the mean
        // square of all samples.
        band_case{"EmptyBandFallsBack", std::vector<float>(20, 0.5f), false, 0.25f, 0.0f},
        // Below 20 samples the threshold is 0 and an empty band gives 0.
        band_case{"EmptyBandFewSamples", std::vector<float>(10, 0.5f), true, 0.0f, 0.0f},
        // The lower bound is raised to 2^-7, so 0.005 lies below the band.
        band_case{"RaisedLowerBound", groups({0.0f, 0.005f, 0.5f, 1.0f}, 5), true, 0.25f, 0.0f},
        // One sample in the band is less than 40 / 20: the mean square of all
        // 40 samples, (19 x 0.01 + 0.25 + 20) / 40.
        band_case{"TooFewInBand",
                  [] {
                      std::vector<float> v(19, 0.1f);
                      v.push_back(-0.5f);
                      v.insert(v.end(), 20, 1.0f);
                      return v;
                  }(),
                  false, 0.511f, 1e-6f},
        band_case{"OneSample", {0.5f}, true, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<band_case>& info) { return info.param.name; });

TEST(BandEnergy, NoSamplesNoBand)
{
    audio_data empty;
    bool found = true;
    EXPECT_EQ(empty.band_energy(&found), 0.0f);
    EXPECT_FALSE(found);

    audio_data without_floats;
    without_floats.nSamples = 30;
    found = true;
    EXPECT_EQ(without_floats.band_energy(&found), 0.0f);
    EXPECT_FALSE(found);
}

TEST(Scale, MultipliesFloatSamplesOnly)
{
    audio_data store;
    put_floats(store, {1.0f, -0.5f, 0.75f});
    store.get_int16();
    store.nSamples = 2; // a trimmed store: the sample past the count stays

    store.scale(0.5f);

    EXPECT_EQ(store.pSamplesFloat[0], 0.5f);
    EXPECT_EQ(store.pSamplesFloat[1], -0.25f);
    EXPECT_EQ(store.pSamplesFloat[2], 0.75f);
    // The view is a snapshot of the unscaled samples (1.0 wraps to -32768).
    EXPECT_EQ(store.pSamplesShort[0], -32768);
    EXPECT_EQ(store.pSamplesShort[1], -16384);
    EXPECT_EQ(store.nFormat, 0);
}

TEST(Scale, StoreWithoutFloatSamplesIsLeftAlone)
{
    audio_data store;
    store.nSamples = 3;
    store.scale(2.0f);
    EXPECT_EQ(store.pSamplesFloat, nullptr);
    EXPECT_EQ(store.nSamples, 3);
}

struct stats_case {
    const char* name;
    std::vector<short> samples;
    short mean;
    short minimum;
    short maximum;
    double clipping;
};

class Int16Stats : public ::testing::TestWithParam<stats_case> {};

TEST_P(Int16Stats, MeanExtremesAndClipping)
{
    const stats_case& c = GetParam();
    audio_data store;
    store.set_samples_int16(c.samples.data(), static_cast<uint32_t>(c.samples.size()));
    store.get_int16();
    short mean = 1;
    short minimum = 1;
    short maximum = 1;
    double clipping = -1.0;

    store.int16_stats(&mean, &minimum, &maximum, &clipping);

    EXPECT_EQ(mean, c.mean);
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(clipping, c.clipping);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Int16Stats,
    ::testing::Values(stats_case{"Mixed", {100, -200, 300}, 66, -200, 300, 0.0},
                      // The exact mean -0.4 truncates toward zero; two of four
                      // pairs sit at an extreme.
                      stats_case{"FullScale", {32767, 32767, 0, -32768, -32768}, 0, -32768, 32767, 50.0},
                      // Minimum equals maximum: each pair counts twice.
                      stats_case{"Constant", {5, 5, 5}, 5, 5, 5, 200.0},
                      // The sum of 7 x (1/3) ends just below 7.
                      stats_case{"SumBelowWholeMean", {7, 7, 7}, 6, 7, 7, 200.0},
                      // No pair, so no clipping.
                      stats_case{"OneSample", {-1234}, -1234, -1234, -1234, 0.0}),
    [](const ::testing::TestParamInfo<stats_case>& info) { return info.param.name; });

TEST(Int16Stats, WithoutViewOrSamplesGivesZeros)
{
    audio_data without_view;
    const short values[] = {100, 200};
    without_view.set_samples_int16(values, 2);
    audio_data empty_view;
    empty_view.get_int16();

    for (audio_data* store : {&without_view, &empty_view}) {
        short mean = 1;
        short minimum = 1;
        short maximum = 1;
        double clipping = 42.0;
        store->int16_stats(&mean, &minimum, &maximum, &clipping);
        EXPECT_EQ(mean, 0);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 0);
        EXPECT_EQ(clipping, 42.0); // not written
    }
}

TEST(Int16Stats, ReadsTheViewAsItStands)
{
    audio_data store;
    const short values[] = {100, 200};
    store.set_samples_int16(values, 2);
    store.get_int16();
    store.pSamplesFloat[0] = 1.0f; // the view is not rebuilt
    short mean = 0;
    short minimum = 0;
    short maximum = 0;
    double clipping = 0.0;

    store.int16_stats(&mean, &minimum, &maximum, &clipping);

    EXPECT_EQ(minimum, 100);
    EXPECT_EQ(maximum, 200);
    EXPECT_EQ(store.pSamplesShort[0], 100);
}

} // namespace
