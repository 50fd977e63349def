/*
 * Checks audio_data, a store of float samples with optional short, byte and int views, sample
 * count, rate, channels and frame_params derived from the rate. Fresh, cleared and reloaded stores
 * are compared field by field. The frame-size rule, the windowed mean square and load are each
 * pinned to exact values, including integer wrap, float rounding and out-of-range input. load
 * reads a reader built from an in-memory WAV and skips a number of milliseconds first. Its tests
 * run once for each source in both_sources.
 */
#include "audio_data.h"
#include "audio_file.h"
#include "sample_conversion.h"
#include "sample_helpers.h"
#include "wav_builder.h"
#include "wav_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// {order, size, half, twice}
using sizes = std::vector<int32_t>;

// Flattens the four frame fields into one vector, so a single compare checks all of them.
sizes fields(const frame_params& p)
{
    return {p.order, p.size, p.half, p.twice};
}

sizes params(int32_t order, int32_t size, int32_t half, int32_t twice)
{
    return {order, size, half, twice};
}

// -1 in every field marks params that were never derived, as in a fresh store.
const sizes unset = params(-1, -1, -1, -1);

// Fills only tag, channels, bits and rate in the layout and leaves every other header field to
// build_wav.
bytes_t wav_of(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate, bytes_t data)
{
    wav_layout layout;
    layout.format.tag = tag;
    layout.format.channels = channels;
    layout.format.bits = bits;
    layout.format.rate = rate;
    layout.data = std::move(data);
    return build_wav(layout);
}

// ---------------------------------------------------------------------------

TEST(AudioData, FreshStore)
{
    // Format 6 is also what clear and load leave, so it is the store's empty default; the reserved
    // fields start at -1.
    const audio_data store;
    EXPECT_EQ(store.nReserved0, -1);
    EXPECT_EQ(store.nReserved2, -1);
    EXPECT_EQ(store.get_reserved1(), -1);
    EXPECT_EQ(store.nFormat, 6);
    EXPECT_EQ(store.pSamplesByte, nullptr);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
    EXPECT_EQ(store.pSamplesFloat, nullptr);
    EXPECT_EQ(store.get_sample_count(), 0u);
    EXPECT_EQ(store.get_sample_rate(), 0u);
    EXPECT_EQ(store.get_channels(), 0);
    EXPECT_EQ(store.get_bits_per_sample(), 0);
    EXPECT_EQ(store.get_duration(), 0.0f);
    EXPECT_EQ(fields(store.get_frame_params()), unset);
}

// Signed fields come back through unsigned getters, so a rate of -1 returns 4294967295 and
// INT32_MIN samples return 0x80000000. Channels stay signed. nSamples is set back to 0 before the
// store goes out of scope.
TEST(AudioData, CountsAreHandedOutUnsigned)
{
    audio_data store;
    store.set_sample_rate(-1);
    store.set_channels(-7);
    EXPECT_EQ(store.get_sample_rate(), 4294967295u);
    EXPECT_EQ(store.get_channels(), -7);
    store.nSamples = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(store.get_sample_count(), 0x80000000u);
    store.nSamples = 0;
}

// The duration is samples / rate in float, so 80000 / 16000 = 5. A rate of 0 or below returns 0
// instead of dividing.
TEST(AudioData, Duration)
{
    audio_data store;
    store.nSamples = 80000;
    store.set_sample_rate(16000);
    EXPECT_EQ(store.get_duration(), 5.0f);
    store.nSamples = 1;
    store.set_sample_rate(3);
    EXPECT_EQ(store.get_duration(), 1.0f / 3.0f);
    // Both converted to single precision before the division: 16777219
    // becomes 16777220 first.
    store.nSamples = 16777219;
    store.set_sample_rate(7);
    EXPECT_EQ(store.get_duration(), 2396745.75f);
    EXPECT_NE(store.get_duration(), static_cast<float>(16777219.0 / 7.0));
    store.set_sample_rate(0);
    EXPECT_EQ(store.get_duration(), 0.0f);
    store.set_sample_rate(-16000);
    EXPECT_EQ(store.get_duration(), 0.0f);
    store.nSamples = 0;
}

// clear nulls all four buffer pointers and resets format, counts and rate. It keeps the reserved
// fields and the frame params set by set_frame_order(10).
TEST(AudioData, ClearKeepsReservedFieldsAndFrameParams)
{
    audio_data store;
    put_floats(store, {0.5f, 0.25f});
    store.pSamplesShort = new short[2]();
    store.pSamplesByte = new uint8_t[2]();
    store.pSamplesInt = new int32_t[2]();
    store.nFormat = 0;
    store.nChannels = 1;
    store.nSampleRate = 8000;
    store.nBitsPerSample = 16;
    store.nReserved0 = 10;
    store.nReserved1 = 11;
    store.nReserved2 = 12;
    store.set_frame_order(10);

    store.clear();
    EXPECT_EQ(store.pSamplesByte, nullptr);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
    EXPECT_EQ(store.pSamplesFloat, nullptr);
    EXPECT_EQ(store.nFormat, 6);
    EXPECT_EQ(store.get_sample_count(), 0u);
    EXPECT_EQ(store.get_channels(), 0);
    EXPECT_EQ(store.get_sample_rate(), 0u);
    EXPECT_EQ(store.get_bits_per_sample(), 0);
    EXPECT_EQ(store.nReserved0, 10);
    EXPECT_EQ(store.nReserved1, 11);
    EXPECT_EQ(store.nReserved2, 12);
    EXPECT_EQ(fields(store.get_frame_params()), params(10, 1024, 512, 2048));
    store.clear(); // clearing an empty store is harmless
}

// ---------------------------------------------------------------------------
// frame_params

struct rate_case {
    int rate;
    sizes expected;
};

// Names a failing rate case by its rate in gtest output.
void PrintTo(const rate_case& c, std::ostream* os)
{
    *os << "rate " << c.rate;
}

class FrameParamsFromRate : public ::testing::TestWithParam<rate_case> {};

// The order is that of the smallest power of two above the rate, clamped to 7..16. Rate 127 gives
// 128 (order 7), 128 gives 256 (order 8), and 11025 gives 16384 (order 14). half and twice are
// size / 2 and size x 2.
TEST_P(FrameParamsFromRate, SmallestPowerOfTwoAboveTheRateClamped)
{
    EXPECT_EQ(fields(frame_params_from_rate(GetParam().rate)), GetParam().expected);
}

// Each row sits on a boundary: just below or on a power of two, or on the clamps. Rate 0 takes the
// lower clamp, and any negative rate takes the upper.
INSTANTIATE_TEST_SUITE_P(Rates, FrameParamsFromRate,
                         ::testing::Values(rate_case{0, params(7, 128, 64, 256)},
                                           rate_case{1, params(7, 128, 64, 256)},
                                           rate_case{127, params(7, 128, 64, 256)},
                                           rate_case{128, params(8, 256, 128, 512)},
                                           rate_case{255, params(8, 256, 128, 512)},
                                           rate_case{8000, params(13, 8192, 4096, 16384)},
                                           rate_case{11025, params(14, 16384, 8192, 32768)},
                                           rate_case{16000, params(14, 16384, 8192, 32768)},
                                           rate_case{16383, params(14, 16384, 8192, 32768)},
                                           rate_case{16384, params(15, 32768, 16384, 65536)},
                                           rate_case{22050, params(15, 32768, 16384, 65536)},
                                           rate_case{44100, params(16, 65536, 32768, 131072)},
                                           rate_case{48000, params(16, 65536, 32768, 131072)},
                                           rate_case{96000, params(16, 65536, 32768, 131072)},
                                           rate_case{-1, params(16, 65536, 32768, 131072)},
                                           rate_case{std::numeric_limits<int>::min(), params(16, 65536, 32768, 131072)}));

// The order is taken as given; 29 is accepted because twice = 2^30 still fits int32_t.
TEST(FrameParams, SetOrder)
{
    audio_data store;
    store.set_frame_order(10);
    EXPECT_EQ(fields(store.get_frame_params()), params(10, 1024, 512, 2048));
    store.set_frame_order(1);
    EXPECT_EQ(fields(store.get_frame_params()), params(1, 2, 1, 4));
    store.set_frame_order(29);
    EXPECT_EQ(fields(store.get_frame_params()), params(29, 1 << 29, 1 << 28, 1 << 30));
    // No order clamp here, unlike the derivation from a rate.
    store.set_frame_order(3);
    EXPECT_EQ(fields(store.get_frame_params()), params(3, 8, 4, 16));
}

// Orders of 0 or below and 30 or above are stored in the order field itself. Size, half and twice
// fall back to -1 even after a valid order had set them. Order 30 would need twice = 2^31, which
// int32_t cannot hold.
TEST(FrameParams, SetOrderOutsideTheRangeLeavesSizesUnset)
{
    for (int order : {0, -1, 30, 31, 32, 1000, std::numeric_limits<int>::min()}) {
        frame_params p;
        p.set_order(10);
        p.set_order(order);
        EXPECT_EQ(fields(p), params(order, -1, -1, -1)) << order;
    }
}

// ---------------------------------------------------------------------------
// mean_square

TEST(MeanSquare, EmptyRanges)
{
    // The range is [from, to). An empty store, from >= to, or from at or past the sample count
    // gives 0.
    audio_data store;
    EXPECT_EQ(store.mean_square(0, 10), 0.0f) << "no samples";
    put_floats(store, std::vector<float>(10, 0.5f));
    EXPECT_EQ(store.mean_square(0, 0), 0.0f);
    EXPECT_EQ(store.mean_square(5, 3), 0.0f);
    EXPECT_EQ(store.mean_square(10, 20), 0.0f);
    EXPECT_EQ(store.mean_square(11, 12), 0.0f);
    EXPECT_EQ(store.mean_square(std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max()), 0.0f);
}

TEST(MeanSquare, RangePastTheEndIsAveragedOverTheSamplesThatExist)
{
    // A range past the end is cut at the sample count and divided by the cut length. Range 8..12
    // becomes 8..10 with inv = 1/2, giving 0.5 x (0.5 x 0.5) + 0.25 x (0.5 x 0.25) = 0.15625.
    audio_data store;
    std::vector<float> samples(10, 0.0f);
    samples[8] = 0.5f;
    samples[9] = 0.25f;
    put_floats(store, samples);
    const float both = static_cast<float>(0.5 * (0.5 * 0.5) + 0.25 * (0.5 * 0.25));
    EXPECT_EQ(store.mean_square(8, 12), both);
    EXPECT_EQ(store.mean_square(8, 10), both);
    EXPECT_EQ(store.mean_square(8, std::numeric_limits<uint32_t>::max()), both);
    EXPECT_EQ(store.mean_square(9, 10), 0.0625f);
}

TEST(MeanSquare, ConstantLevels)
{
    // A constant signal returns its square exactly over any range, one sample included; sign does
    // not matter.
    audio_data store;
    put_floats(store, std::vector<float>(1600, 0.5f));
    EXPECT_EQ(store.mean_square(0, 1600), 0.25f);
    EXPECT_EQ(store.mean_square(100, 101), 0.25f);
    put_floats(store, std::vector<float>(1600, 1.0f));
    EXPECT_EQ(store.mean_square(0, 1600), 1.0f);
    put_floats(store, std::vector<float>(1600, -1.0f));
    EXPECT_EQ(store.mean_square(17, 1000), 1.0f);
}

TEST(MeanSquare, OrderOfOperationsFixesTheLastBit)
{
    // One sample of 0x1.908cp-1 in a range of 25: x * (x / 25) and
    // (x * x) / 25 round to different floats.
    audio_data single;
    std::vector<float> samples25(25, 0.0f);
    samples25[0] = 0x1.908cp-1f;
    put_floats(single, samples25);
    EXPECT_EQ(single.mean_square(0, 25), 0x1.911832p-6f);
    EXPECT_EQ(single.mean_square(0, 1000), 0x1.911832p-6f);
    EXPECT_NE(single.mean_square(0, 25), static_cast<float>(double(samples25[0]) * samples25[0] / 25.0));

    // acc + x * (inv * x) in double, the inner product first, rounded to float at the end.
    std::vector<float> samples(4801);
    // A fixed linear congruential sequence gives reproducible values in [-1, 1).
    uint32_t seed = 99;
    for (float& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
    }
    audio_data store;
    put_floats(store, samples);
    for (uint32_t from : {0u, 1u, 1600u, 4000u}) {
        for (uint32_t to : {1u, 7u, 1601u, 3200u, 4801u, 9000u}) {
            if (from >= to)
                continue;
            // The reference skips from >= to and cuts to at 4801, so 9000 averages over the
            // samples that exist.
            const uint32_t last = std::min<uint32_t>(to, 4801);
            const double inv = 1.0 / static_cast<double>(last - from);
            double acc = 0.0;
            for (uint32_t i = from; i < last; ++i) {
                const double x = samples[i];
                const double product = inv * x;
                acc = acc + x * product;
            }
            EXPECT_EQ(store.mean_square(from, to), static_cast<float>(acc)) << from << ".." << to;
        }
    }
}

// ---------------------------------------------------------------------------
// load, from a file and from memory.

class Load : public ::testing::TestWithParam<wav_source> {};

// 16-bit stereo frames take 4 bytes, so 1001 bytes hold 250 whole frames and the last byte is
// dropped. The store ends mono with 250 samples, frame order 15 from 22050 Hz and bit depth still
// 0.
TEST_P(Load, StereoOf1001Bytes)
{
    bytes_t data(1001);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 5);
    opened_wav reader(GetParam(), wav_of(1, 2, 16, 22050, data));
    audio_data store;
    EXPECT_EQ(store.load(*reader, 0), 0);
    EXPECT_EQ(store.get_sample_count(), 250u);
    EXPECT_EQ(store.get_channels(), 1);
    EXPECT_EQ(store.get_sample_rate(), 22050u);
    EXPECT_EQ(store.get_bits_per_sample(), 0) << "load leaves the bit depth alone";
    EXPECT_EQ(store.nFormat, 6);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.get_reserved1(), -1);
    EXPECT_EQ(fields(store.get_frame_params()), params(15, 32768, 16384, 65536));
    // The reference conversion gets the 1000 whole-frame bytes, and the loaded floats must match
    // it bit for bit.
    const std::vector<float> expected = convert_to_float({data.data(), 1000, 2, 22050, 0, -1});
    ASSERT_EQ(expected.size(), 250u);
    EXPECT_EQ(std::memcmp(store.pSamplesFloat, expected.data(), 250 * sizeof(float)), 0);
    EXPECT_FLOAT_EQ(store.get_duration(), 250.0f / 22050.0f);
}

// An empty data chunk loads no samples but still records rate and channels, and mean_square then
// returns 0.
TEST_P(Load, NoFrames)
{
    opened_wav reader(GetParam(), wav_of(1, 1, 16, 8000, {}));
    audio_data store;
    EXPECT_EQ(store.load(*reader, 0), 0);
    EXPECT_EQ(store.get_sample_count(), 0u);
    EXPECT_EQ(store.get_sample_rate(), 8000u);
    EXPECT_EQ(store.get_channels(), 1);
    EXPECT_EQ(store.mean_square(0, 800), 0.0f);
}

// Values count up from -32768 and wrap every 65536, so each sample identifies its frame.
std::vector<int16_t> ramp(size_t n)
{
    std::vector<int16_t> values(n);
    for (size_t i = 0; i < n; ++i)
        values[i] = static_cast<int16_t>(static_cast<int>(i % 65536) - 32768);
    return values;
}

struct skip_case {
    const char* name;
    int skip_ms;
    uint32_t expected_first; // frame of the file that becomes sample 0
    uint32_t expected_count;
};

// Names a failing skip case by its label.
void PrintTo(const skip_case& c, std::ostream* os)
{
    *os << c.name;
}

class LoadSkip : public ::testing::TestWithParam<std::tuple<skip_case, wav_source>> {};

TEST_P(LoadSkip, KeepsTheFramesBehindTheSkip)
{
    // The skip is skip_ms x 16000 / 1000 frames, truncated: 500 ms gives 8000 and 1 ms gives 16.
    // Each loaded sample must equal the ramp value at that offset divided by 32768.
    const auto& [c, source] = GetParam();
    const std::vector<int16_t> values = ramp(48000);
    opened_wav reader(source, wav_pcm16(values, 16000));
    audio_data store;
    EXPECT_EQ(store.load(*reader, c.skip_ms), 0);
    ASSERT_EQ(store.get_sample_count(), c.expected_count);
    EXPECT_EQ(store.get_sample_rate(), 16000u);
    for (uint32_t i = 0; i < c.expected_count; ++i)
        ASSERT_EQ(store.pSamplesFloat[i], static_cast<float>(values[c.expected_first + i]) / 32768.0f) << i;
}

// Every skip is combined with every source; negative skips load all frames and skips of 3000 ms or
// more load none.
INSTANTIATE_TEST_SUITE_P(
    Skips, LoadSkip,
    ::testing::Combine(::testing::Values(skip_case{"None", 0, 0, 48000}, skip_case{"Negative", -100, 0, 48000},
                                         skip_case{"IntMin", std::numeric_limits<int>::min(), 0, 48000},
                                         skip_case{"HalfSecond", 500, 8000, 40000},
                                         skip_case{"OneMillisecond", 1, 16, 47984},
                                         // 16000 x 2999 / 1000 = 47984, truncated
                                         skip_case{"AlmostAll", 2999, 47984, 16},
                                         skip_case{"All", 3000, 48000, 0},
                                         skip_case{"BeyondTheEnd", 5000, 48000, 0},
                                         // The product does not fit 32 bits.
                                         skip_case{"ProductBeyond32Bits", 200000, 48000, 0},
                                         skip_case{"IntMax", std::numeric_limits<int>::max(), 48000, 0}),
                       both_sources),
    case_and_source_name<skip_case>);

TEST_P(Load, SkipWhoseProductOverflows32BitsIsExact)
{
    // 2 ms at 2^30 Hz: the product 2^31 does not fit a signed 32-bit number;
    // the skip is 2147483 frames all the same.
    const uint32_t skip = 2147483;
    // 2 ms at 2^30 Hz gives 2 x 2^30 / 1000 = 2147483 frames, truncated. The 8-bit samples decode
    // as (byte - 128) / 128, so 200 + i becomes (72 + i) / 128. The zero byte just before the skip
    // would show up as -1.0 if the load started one frame early.
    bytes_t data(skip + 10, 128);
    for (uint32_t i = 0; i < 10; ++i)
        data[skip + i] = static_cast<uint8_t>(200 + i);
    data[skip - 1] = 0;
    opened_wav reader(GetParam(), wav_of(1, 1, 8, 1u << 30, std::move(data)));
    audio_data store;
    EXPECT_EQ(store.load(*reader, 2), 0);
    ASSERT_EQ(store.get_sample_count(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(store.pSamplesFloat[i], static_cast<float>(72 + static_cast<int>(i)) / 128.0f) << i;
}

TEST_P(Load, SkipAtARateNegativeAsSignedSkipsNothing)
{
    // 3000000000 Hz is a negative rate in the signed field: a skip of 500 ms
    // would be negative and must neither add frames nor move the reader.
    opened_wav reader(GetParam(), wav_of(1, 1, 16, 3000000000u, pcm16_bytes({8192, 16384, -8192})));
    audio_data store;
    // No frames are skipped, so all three samples load, 8192 / 32768 = 0.25 first.
    EXPECT_EQ(store.load(*reader, 500), 0);
    ASSERT_EQ(store.get_sample_count(), 3u);
    EXPECT_EQ(store.pSamplesFloat[0], 0.25f);
    EXPECT_EQ(store.pSamplesFloat[2], -0.25f);
    EXPECT_EQ(store.get_sample_rate(), 3000000000u);
}

TEST_P(Load, UndecodableFormatLoadsAsSilence)
{
    // 24-bit stereo frames take 6 bytes, so 601 bytes hold 100 frames. Every sample is expected to
    // be 0 despite the 0x7F bytes.
    bytes_t data(3 * 2 * 100 + 1, 0x7F);
    opened_wav reader(GetParam(), wav_of(1, 2, 24, 8000, data));
    audio_data store;
    EXPECT_EQ(store.load(*reader, 0), 0);
    ASSERT_EQ(store.get_sample_count(), 100u);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(store.pSamplesFloat[i], 0.0f);
    EXPECT_EQ(store.mean_square(0, 100), 0.0f);
}

TEST_P(Load, G711WithSixteenBitHeader)
{
    // Frames of 2 bytes per sample, but each byte decodes to a sample: the
    // load keeps the first decoded samples, one per frame.
    bytes_t data = {0xD5, 0xAA, 0x55, 0x2A, 0x80, 0x00};
    // Six bytes in 2-byte frames make 3 frames, so only the first three decoded bytes become
    // samples.
    opened_wav reader(GetParam(), wav_of(6, 1, 16, 8000, data));
    audio_data store;
    EXPECT_EQ(store.load(*reader, 0), 0);
    ASSERT_EQ(store.get_sample_count(), 3u);
    EXPECT_EQ(store.pSamplesFloat[0], 8.0f / 32768.0f);
    EXPECT_EQ(store.pSamplesFloat[1], 32256.0f / 32768.0f);
    EXPECT_EQ(store.pSamplesFloat[2], -8.0f / 32768.0f);
}

TEST_P(Load, FrameParamsFollowTheHeaderRate)
{
    struct expectation {
        uint32_t rate;
        sizes expected;
    };
    // Frame params follow the header rate as frame_params_from_rate does, and rates with the top
    // bit set take the upper clamp, order 16. Eight bytes of mono 16-bit are 4 samples, hence a
    // duration of 4 / rate.
    for (const expectation& e : {expectation{8000, params(13, 8192, 4096, 16384)},
                                 expectation{44100, params(16, 65536, 32768, 131072)},
                                 expectation{0x80000000u, params(16, 65536, 32768, 131072)},
                                 expectation{0xFFFFFFFFu, params(16, 65536, 32768, 131072)}}) {
        opened_wav reader(GetParam(), wav_of(1, 1, 16, e.rate, bytes_t(8, 0)));
        audio_data store;
        EXPECT_EQ(store.load(*reader, 0), 0);
        EXPECT_EQ(fields(store.get_frame_params()), e.expected) << e.rate;
        EXPECT_EQ(store.get_sample_rate(), e.rate);
        if (e.rate >= 0x80000000u)
            EXPECT_EQ(store.get_duration(), 0.0f) << "a rate that is negative as a signed number";
        else
            EXPECT_EQ(store.get_duration(), 4.0f / static_cast<float>(e.rate));
    }
}

TEST_P(Load, ClearAfterLoad)
{
    // After clear, counts and format are reset, but the frame params derived from 8000 Hz (order
    // 13) remain. The reserved fields stay -1 because load never set them.
    opened_wav reader(GetParam(), wav_pcm16({1, 2, 3}, 8000));
    audio_data store;
    ASSERT_EQ(store.load(*reader, 0), 0);
    store.clear();
    EXPECT_EQ(store.pSamplesFloat, nullptr);
    EXPECT_EQ(store.get_sample_count(), 0u);
    EXPECT_EQ(store.get_sample_rate(), 0u);
    EXPECT_EQ(store.get_channels(), 0);
    EXPECT_EQ(store.get_bits_per_sample(), 0);
    EXPECT_EQ(store.nFormat, 6);
    EXPECT_EQ(fields(store.get_frame_params()), params(13, 8192, 4096, 16384));
    EXPECT_EQ(store.nReserved0, -1);
    EXPECT_EQ(store.get_reserved1(), -1);
    EXPECT_EQ(store.nReserved2, -1);
}

TEST_P(Load, LoadingAgainReplacesSamplesAndDropsViews)
{
    // The store starts with samples, views and fields set by hand. Reloading must replace the
    // floats and null the views while nReserved1 and the bit depth keep their values.
    audio_data store;
    put_floats(store, std::vector<float>(5, 0.75f));
    store.pSamplesShort = new short[5]();
    store.pSamplesByte = new uint8_t[5]();
    store.pSamplesInt = new int32_t[5]();
    store.nReserved1 = 0;
    store.nBitsPerSample = 16;
    opened_wav reader(GetParam(), wav_pcm16({16384, -16384, 8192, 0, 1, 2, 3, 4}, 8000));
    EXPECT_EQ(store.load(*reader, 0), 0);
    // Views of the old samples would no longer match the new ones.
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesByte, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
    ASSERT_EQ(store.get_sample_count(), 8u);
    EXPECT_EQ(store.pSamplesFloat[0], 0.5f);
    EXPECT_EQ(store.pSamplesFloat[1], -0.5f);
    EXPECT_EQ(store.get_reserved1(), 0);
    EXPECT_EQ(store.get_bits_per_sample(), 16);
}

TEST_P(Load, MeanSquareOfLoadedWindows)
{
    // 0.5 in the first 100 ms, silence in the second.
    std::vector<int16_t> values(1600, 16384);
    values.resize(3200, 0);
    opened_wav reader(GetParam(), wav_pcm16(values, 16000));
    audio_data store;
    ASSERT_EQ(store.load(*reader, 0), 0);
    EXPECT_EQ(store.mean_square(0, 1600), 0.25f);
    EXPECT_EQ(store.mean_square(1600, 3200), 0.0f);
    // Range 1200..2000 holds 400 samples of 0.5 and 400 of 0 with inv = 1/800, so 400 x 0.5 x (0.5
    // / 800) = 0.125.
    EXPECT_EQ(store.mean_square(1200, 2000), static_cast<float>(400.0 * (0.5 * (1.0 / 800.0 * 0.5))));
}

// Each Load test runs once per source, named by source_param_name.
INSTANTIATE_TEST_SUITE_P(Sources, Load, both_sources, source_param_name);

TEST(LoadFromFile, CountBeyondTheSignedRangeRaisesItsOwnError)
{
    // 2^31 one-byte samples, announced by the header and held as a hole.
    wav_layout layout;
    layout.format.bits = 8;
    layout.data_size_extra = 0x80000000u;
    // The header announces 0x80000000 data bytes beyond what it holds.
    const bytes_t header = build_wav(layout);
    const temp_file wav(header);
    wav.extend_to(header.size() + 0x80000000ull);
    // 2^31 frames is one more than INT32_MAX, so the signed sample count cannot hold it.
    audio_file reader(wav.path());
    ASSERT_EQ(reader.get_frames(), 0x80000000u);

    audio_data store;
    put_floats(store, {0.5f, 0.25f});
    // Told apart from an allocation failure, yet still the standard bad array length.
    EXPECT_THROW(store.load(reader, 0), sample_count_error);
    // Matching here means sample_count_error also derives from std::bad_array_new_length.
    EXPECT_THROW(store.load(reader, 0), std::bad_array_new_length);
    EXPECT_EQ(store.get_sample_count(), 2u) << "the store keeps its samples";
    EXPECT_EQ(store.pSamplesFloat[1], 0.25f);
}

} // namespace
