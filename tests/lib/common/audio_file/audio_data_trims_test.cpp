/*
 * Checks the three trims of audio_data: trim_silence in both overloads, crop_ms, and
 * trim_leading/trim_trailing. Each test loads samples, trims, then compares nSamples and the whole
 * original-length arrays, because a trim is expected to move the kept samples to index 0 and leave
 * zeros behind them. put_int16 makes the 16-bit view current before trim_silence, which only acts
 * on that view. The float trims start from put_floats instead. The parameterised tables name each
 * case, and that name becomes the test suffix.
 */
#include "audio_data.h"
#include "sample_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// A store whose float samples are the values / 32768 and whose current view
// is the 16-bit one holding the values themselves.
void put_int16(audio_data& store, const std::vector<short>& values, int rate = 8000)
{
    // set_samples_int16 stores the values as floats and, per the SetSamplesInt16 tests, leaves no
    // 16-bit view. get_int16 then rebuilds one from those floats, so the view holds the values and
    // is the current one.
    store.set_samples_int16(values.data(), static_cast<uint32_t>(values.size()));
    store.get_int16();
    // Assigned after the import because set_samples_int16 sets the rate to 8000 Hz, so an earlier
    // assignment would be overwritten.
    store.nSampleRate = rate;
}

// The whole arrays, past nSamples, as allocated with `length` elements.
std::vector<short> int16_array(const audio_data& store, size_t length)
{
    // Reads `length` elements rather than nSamples so a test can see the zeroed positions a trim
    // left behind; `length` must not exceed the allocation.
    return std::vector<short>(store.pSamplesShort, store.pSamplesShort + length);
}

std::vector<float> float_array(const audio_data& store, size_t length)
{
    return std::vector<float>(store.pSamplesFloat, store.pSamplesFloat + length);
}

// Gives the floats set_samples_int16 stores, so expected float arrays follow from expected 16-bit
// ones; for example 1000 becomes 1000 / 32768 ≈ 0.0305 and 0 stays 0.
std::vector<float> scaled(const std::vector<short>& values)
{
    std::vector<float> out;
    for (short v : values)
        out.push_back(static_cast<float>(v) / 32768.0f);
    return out;
}

// Samples of `loud` from `first` to `last` inclusive, 0 elsewhere.
std::vector<short> burst(size_t n, size_t first, size_t last, short loud = 1000)
{
    // The range is inclusive, so burst(950, 100, 399) holds 300 loud samples at indices 100 to
    // 399.
    std::vector<short> values(n, 0);
    for (size_t i = first; i <= last; ++i)
        values[i] = loud;
    return values;
}

// One row for the untimed overload; count is the expected nSamples after the trim.
struct silence_case {
    const char* name;
    double threshold_db;
    std::vector<short> samples;
    std::vector<short> expected; // the whole array
    int32_t count;
};

class TrimSilence : public ::testing::TestWithParam<silence_case> {};

TEST_P(TrimSilence, CutsBeforeFirstAndAfterLastLoudSample)
{
    const silence_case& c = GetParam();
    audio_data store;
    put_int16(store, c.samples);

    // The overload without time outputs cuts in place and returns nothing to check.
    store.trim_silence(c.threshold_db);

    EXPECT_EQ(store.nSamples, c.count);
    EXPECT_EQ(int16_array(store, c.samples.size()), c.expected);
    // The float samples follow the decision taken on the 16-bit view.
    EXPECT_EQ(float_array(store, c.samples.size()), scaled(c.expected));
}

// In CutsBothEnds the first loud sample sits at index 2 and the last at 4, so three samples move
// to the front and three zeros follow. NoLoudSample keeps all four samples rather than emptying
// the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimSilence,
    ::testing::Values(
        silence_case{"CutsBothEnds", 0.0, {0, 0, 1000, 0, 1000, 0}, {1000, 0, 1000, 0, 0, 0}, 3},
        silence_case{"FirstSampleLoud", 0.0, {1000, 0, 0, 1000, 0, 0}, {1000, 0, 0, 1000, 0, 0}, 6},
        silence_case{"SingleLoudSample", 0.0, {0, 0, 1000, 0, 0}, {0, 0, 1000, 0, 0}, 5},
        silence_case{"NoLoudSample", 0.0, {0, 15, -15, 0}, {0, 15, -15, 0}, 4},
        // At 0 dB, 16 is loud (256/240) and 15 quiet (225/240), either sign.
        silence_case{"LevelBoundary", 0.0, {-15, -16, 15, 16, -15}, {-16, 15, 16, 0, 0}, 3},
        // Every sample, zero included, is louder than -23.81 dB.
        silence_case{"AllLoud", -23.81, {0, 0, 1000, 0, 1000, 0}, {0, 0, 1000, 0, 1000, 0}, 6},
        silence_case{"ZeroIsQuietJustAbove", -23.80, {0, 1, 2, 0, 2, 1}, {2, 0, 2, 0, 0, 0}, 3}),
    [](const ::testing::TestParamInfo<silence_case>& info) { return info.param.name; });

// Both overloads act on the 16-bit view only while it is the current one.
TEST(TrimSilence, NeedsCurrentInt16View)
{
    const std::vector<short> values = {0, 0, 1000, 0, 1000, 0};
    // Codes 1, 4 and 6 make the uint8, int32 or float view current while the 16-bit array stays
    // allocated, so the checks below show that trim_silence ignores a view that is merely present.
    for (int format : {1, 4, 6}) {
        audio_data store;
        put_int16(store, values, 1000);
        store.convert_to(format);

        store.trim_silence(0.0);
        // Preset to 7 so the checks show that the timed overload writes 0 even when it cuts
        // nothing.
        double start = 7.0;
        double end = 7.0;
        store.trim_silence(&start, &end, 0.0);

        EXPECT_EQ(store.nSamples, 6) << format;
        EXPECT_EQ(int16_array(store, 6), values) << format;
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(end, 0.0);
    }

    // Floats with nFormat forced to 0 but no 16-bit view built: the format code alone is not
    // enough for either overload to cut.
    audio_data without_view;
    put_floats(without_view, scaled(values));
    without_view.nFormat = 0;
    without_view.trim_silence(0.0);
    double start = 7.0;
    double end = 7.0;
    without_view.trim_silence(&start, &end, 0.0);
    EXPECT_EQ(without_view.nSamples, 6);
    EXPECT_EQ(float_array(without_view, 6), scaled(values));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 0.0);
}

TEST(TrimSilence, CutsTheViewAloneWithoutFloatSamples)
{
    audio_data store;
    // A hand-built store holding only the 16-bit array, so the untimed trim must work without
    // float samples and must not create them.
    store.pSamplesShort = new short[5]{0, 1000, 0, 1000, 0};
    store.nSamples = 5;
    store.nFormat = 0;

    store.trim_silence(0.0);

    EXPECT_EQ(store.nSamples, 3);
    EXPECT_EQ(int16_array(store, 5), (std::vector<short>{1000, 0, 1000, 0, 0}));
    EXPECT_EQ(store.pSamplesFloat, nullptr);
}

struct timed_case {
    const char* name;
    int rate;
    std::vector<short> samples;
    double start_ms;
    double end_ms;
    int32_t count;
    // start_ms and end_ms are the times the overload should report; count and first_kept describe
    // the cut window.
    size_t first_kept; // index of the old sample now at position 0
};

class TrimSilenceTimed : public ::testing::TestWithParam<timed_case> {};

TEST_P(TrimSilenceTimed, CutsAndReportsTimes)
{
    const timed_case& c = GetParam();
    audio_data store;
    put_int16(store, c.samples, c.rate);
    // -1 marks "not written", so the expectations show each output was set.
    double start = -1.0;
    double end = -1.0;

    store.trim_silence(&start, &end, 0.0);

    EXPECT_EQ(start, c.start_ms);
    EXPECT_EQ(end, c.end_ms);
    ASSERT_EQ(store.nSamples, c.count);
    // Builds the expected array the way the trim should: count samples from first_kept moved to
    // the front, zeros after them.
    std::vector<short> expected(c.samples.size(), 0);
    std::copy(c.samples.begin() + static_cast<long>(c.first_kept),
              c.samples.begin() + static_cast<long>(c.first_kept) + c.count, expected.begin());
    EXPECT_EQ(int16_array(store, c.samples.size()), expected);
    EXPECT_EQ(float_array(store, c.samples.size()), scaled(expected));
}

// Nine loud samples, 100 to 108.
std::vector<short> eight_after_start()
{
    // 100 is loud with exactly 8 loud samples among the 10 after it.
    return burst(2000, 100, 108);
}

std::vector<short> seven_after_start()
{
    // No loud sample has 8 loud ones among the next 10.
    std::vector<short> values = burst(2000, 100, 107);
    // A lone loud sample far from the short burst; the table expects no cut at all and no end
    // time.
    values[500] = 1000;
    return values;
}

// At 1000 Hz a start of 100 ms is index 100. The end time matches the count of samples from the
// last loud index to the end, minus half the rate: 950 − 399 − 500 = 51, and in
// EightNeighboursMakeAStart 2000 − 108 − 500 = 1392. When sound begins at index 0 and the tail is
// short, the table expects nothing cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimSilenceTimed,
    ::testing::Values(
        timed_case{"SoundInTheMiddle", 1000, burst(950, 100, 399), 100.0, 51.0, 300, 100},
        // The tail of 451 samples is not more than half + 1 = 501: no end time,
        // but the cut happens all the same.
        timed_case{"ShortTail", 1000, burst(950, 100, 499), 100.0, 0.0, 400, 100},
        timed_case{"SoundFromTheStart", 1000, burst(950, 0, 399), 0.0, 51.0, 400, 0},
        timed_case{"SoundFromTheStartShortTail", 1000, burst(950, 0, 499), 0.0, 0.0, 950, 0},
        timed_case{"EightNeighboursMakeAStart", 1000, eight_after_start(), 100.0, 1392.0, 9, 100},
        timed_case{"SevenNeighboursDoNot", 1000, seven_after_start(), 0.0, 0.0, 2000, 0},
        timed_case{"NoSound", 1000, std::vector<short>(950, 0), 0.0, 0.0, 950, 0},
        timed_case{"Empty", 1000, {}, 0.0, 0.0, 0, 0},
        // Without a rate no time can be given; the cut uses half = 0.
        timed_case{"RateZero", 0, burst(50, 10, 29), 0.0, 0.0, 20, 10},
        timed_case{"RateZeroFromTheStart", 0, burst(50, 0, 29), 0.0, 0.0, 30, 0},
        timed_case{"RateZeroTailOfOne", 0, burst(50, 0, 49), 0.0, 0.0, 50, 0}),
    [](const ::testing::TestParamInfo<timed_case>& info) { return info.param.name; });

// result is crop_ms's return code; count and first_kept describe the expected window.
struct crop_case {
    const char* name;
    int rate;
    int start_ms;
    int end_ms;
    int result;
    int32_t count;
    int32_t first_kept;
};

class CropMs : public ::testing::TestWithParam<crop_case> {};

TEST_P(CropMs, KeepsTheMiddleOrRejects)
{
    const crop_case& c = GetParam();
    const size_t n = 900;
    std::vector<short> values(n);
    // Values 1 to 900 are distinct and non-zero, so any shift shows, and so do the zeros left
    // behind.
    for (size_t i = 0; i < n; ++i)
        values[i] = static_cast<short>(i + 1);
    audio_data store;
    put_int16(store, values, c.rate);

    EXPECT_EQ(store.crop_ms(c.start_ms, c.end_ms), c.result);

    ASSERT_EQ(store.nSamples, c.count);
    std::vector<short> expected(n, 0);
    std::copy(values.begin() + c.first_kept, values.begin() + c.first_kept + c.count, expected.begin());
    EXPECT_EQ(int16_array(store, n), expected);
    EXPECT_EQ(float_array(store, n), scaled(expected));
}

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

// At 1000 Hz, Middle drops 100 samples from the start and 200 from the end: 900 − 100 − 200 = 600
// kept from index 100. Codes: −1 negative start, −2 start past the length, −3 end past the length,
// −4 negative end, −5 the two cuts overlap (500 + 500 > 900). Exactly 900 gives an empty store
// with code 0. At 500 Hz, 3 ms is 1.5 samples and becomes 1. HugeBoth gives −2, so the start is
// checked first.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropMs,
    ::testing::Values(crop_case{"Middle", 1000, 100, 200, 0, 600, 100},
                      crop_case{"StartOnly", 1000, 100, 0, 0, 800, 100},
                      crop_case{"EndOnly", 1000, 0, 100, 0, 800, 0},
                      crop_case{"Nothing", 1000, 0, 0, 0, 900, 0},
                      crop_case{"StartBeforeBeginning", 1000, -1, 0, -1, 900, 0},
                      crop_case{"StartAfterEnd", 1000, 901, 0, -2, 900, 0},
                      crop_case{"EndBeforeBeginning", 1000, 0, 901, -3, 900, 0},
                      crop_case{"EndAfterEnd", 1000, 0, -1, -4, 900, 0},
                      crop_case{"StartAfterEndPosition", 1000, 500, 500, -5, 900, 0},
                      crop_case{"MeetInTheMiddle", 1000, 450, 450, 0, 0, 0},
                      crop_case{"StartAtTheEnd", 1000, 900, 0, 0, 0, 0},
                      crop_case{"EndAtTheBeginning", 1000, 0, 900, 0, 0, 0},
                      // Positions are truncated toward zero.
                      crop_case{"TruncatedNegativeStart", 500, -1, 0, 0, 900, 0},
                      crop_case{"TruncatedStart", 500, 3, 0, 0, 899, 1},
                      crop_case{"TruncatedEnd", 500, 0, 3, 0, 899, 0},
                      // Positions beyond 32 bits are rejected, not wrapped.
                      crop_case{"HugeStart", 48000, int_max, 0, -2, 900, 0},
                      crop_case{"HugeNegativeStart", 48000, int_min, 0, -1, 900, 0},
                      crop_case{"HugeEnd", 48000, 0, int_max, -3, 900, 0},
                      crop_case{"HugeNegativeEnd", 48000, 0, int_min, -4, 900, 0},
                      crop_case{"HugeBoth", 48000, int_max, int_max, -2, 900, 0}),
    [](const ::testing::TestParamInfo<crop_case>& info) { return info.param.name; });

TEST(CropMs, CutsWhicheverArraysExist)
{
    // With float samples only: 1 ms at 1000 Hz is one sample from each end, leaving 0.2 and 0.3,
    // and no 16-bit array is created.
    audio_data floats_only;
    put_floats(floats_only, {0.1f, 0.2f, 0.3f, 0.4f});
    floats_only.nSampleRate = 1000;
    EXPECT_EQ(floats_only.crop_ms(1, 1), 0);
    EXPECT_EQ(floats_only.nSamples, 2);
    EXPECT_EQ(float_array(floats_only, 4), (std::vector<float>{0.2f, 0.3f, 0.0f, 0.0f}));
    EXPECT_EQ(floats_only.pSamplesShort, nullptr);

    audio_data view_only;
    // With only the 16-bit array: cropping 2 ms from the start keeps 3 and 4.
    view_only.pSamplesShort = new short[4]{1, 2, 3, 4};
    view_only.nSamples = 4;
    view_only.nSampleRate = 1000;
    EXPECT_EQ(view_only.crop_ms(2, 0), 0);
    EXPECT_EQ(view_only.nSamples, 2);
    EXPECT_EQ(int16_array(view_only, 4), (std::vector<short>{3, 4, 0, 0}));
    EXPECT_EQ(view_only.pSamplesFloat, nullptr);
}

// An empty store accepts a zero crop, but even 1 ms lies past its length, so it returns −2 for the
// start and −3 for the end.
TEST(CropMs, EmptyStore)
{
    audio_data store;
    store.nSampleRate = 1000;
    EXPECT_EQ(store.crop_ms(0, 0), 0);
    EXPECT_EQ(store.crop_ms(1, 0), -2);
    EXPECT_EQ(store.crop_ms(0, 1), -3);
    EXPECT_EQ(store.nSamples, 0);
}

// leading chooses trim_leading over trim_trailing; count is the expected nSamples.
struct float_trim_case {
    const char* name;
    bool leading;
    float threshold_db;
    std::vector<float> samples;
    std::vector<float> expected; // the whole array
    int32_t count;
};

class FloatTrim : public ::testing::TestWithParam<float_trim_case> {};

TEST_P(FloatTrim, CutsQuietFloatSamplesAtOneEnd)
{
    const float_trim_case& c = GetParam();
    audio_data store;
    put_floats(store, c.samples);
    // Builds the 16-bit view, making nFormat 0, and snapshots it so the test can show the float
    // trims leave both unchanged.
    store.get_int16();
    const std::vector<short> view = int16_array(store, c.samples.size());

    if (c.leading)
        store.trim_leading(c.threshold_db);
    else
        store.trim_trailing(c.threshold_db);

    EXPECT_EQ(store.nSamples, c.count);
    EXPECT_EQ(float_array(store, c.samples.size()), c.expected);
    // The 16-bit view and the format code are left as they were.
    EXPECT_EQ(int16_array(store, c.samples.size()), view);
    EXPECT_EQ(store.nFormat, 0);
}

// At −20 dB, 0.001 is quiet and 0.5 loud. So Trailing drops 0.001 and the last 0.0, and Leading
// drops the first 0.0 and 0.001, each leaving 3 samples.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatTrim,
    ::testing::Values(
        float_trim_case{"Trailing", false, -20.0f, {0.5f, 0.0f, 0.5f, 0.001f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.0f, 0.0f}, 3},
        float_trim_case{"Leading", true, -20.0f, {0.0f, 0.001f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.0f, 0.0f}, 3},
        float_trim_case{"LeadingFirstLoud", true, -20.0f, {0.5f, 0.0f}, {0.5f, 0.0f}, 2},
        float_trim_case{"TrailingLastLoud", false, -20.0f, {0.0f, -0.5f}, {0.0f, -0.5f}, 2},
        // ±0.5 is at -6.02 dB: quiet at -6 dB, loud at -6.1 dB.
        float_trim_case{"LeadingHalfQuiet", true, -6.0f, {0.5f, -0.5f}, {0.0f, 0.0f}, 0},
        float_trim_case{"TrailingHalfQuiet", false, -6.0f, {0.5f, -0.5f}, {0.0f, 0.0f}, 0},
        float_trim_case{"LeadingHalfLoud", true, -6.1f, {0.25f, -0.5f, 0.0f}, {-0.5f, 0.0f, 0.0f}, 2},
        float_trim_case{"TrailingHalfLoud", false, -6.1f, {0.0f, -0.5f, 0.25f}, {0.0f, -0.5f, 0.0f}, 2},
        // Zero has no level and is quiet at any threshold.
        float_trim_case{"LeadingZeros", true, -1000.0f, {0.0f, -0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
        float_trim_case{"TrailingZeros", false, -1000.0f, {0.0f, -0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0}),
    [](const ::testing::TestParamInfo<float_trim_case>& info) { return info.param.name; });

// A count without a float array: both trims return without changing nSamples.
TEST(FloatTrim, StoreWithoutFloatSamplesIsLeftAlone)
{
    audio_data store;
    store.nSamples = 4;
    store.trim_leading(0.0f);
    store.trim_trailing(0.0f);
    EXPECT_EQ(store.nSamples, 4);
    EXPECT_EQ(store.pSamplesFloat, nullptr);
}

// The burst trims to 300 samples, as in SoundInTheMiddle. The 10 ms crops at 1000 Hz then remove
// 10 from each end, leaving 280. At −40 dB the float trims remove nothing, because every kept
// sample is 1000 / 32768, about −30.3 dB.
TEST(Trims, KeepSampleRateChannelsAndFrameParams)
{
    audio_data store;
    put_int16(store, burst(950, 100, 399), 1000);
    store.nChannels = 3;
    const frame_params params = store.frameParams;

    double start = 0.0;
    double end = 0.0;
    store.trim_silence(&start, &end, 0.0);
    EXPECT_EQ(store.crop_ms(10, 10), 0);
    store.trim_leading(-40.0f);
    store.trim_trailing(-40.0f);

    EXPECT_EQ(store.nSamples, 280);
    EXPECT_EQ(store.nSampleRate, 1000);
    EXPECT_EQ(store.nChannels, 3);
    // 16 comes from set_samples_int16 inside put_int16.
    EXPECT_EQ(store.nBitsPerSample, 16);
    EXPECT_EQ(store.frameParams.order, params.order);
    EXPECT_EQ(store.frameParams.size, params.size);
}

} // namespace
