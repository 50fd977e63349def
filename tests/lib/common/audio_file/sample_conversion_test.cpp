/*
 * Tests convert_to_float, which turns interleaved samples in one of seven format codes into
 * floats, either averaging all channels or picking one, and drops any incomplete frame at the end.
 * The G.711 tables are checked against two independent decoders built from the segment layout.
 * Worked values and whole value ranges are checked against closed forms. The multi-channel sums
 * are checked bit for bit against reference, which repeats the weighted single-precision sum step
 * by step. guarded_block places each input right before an unreadable page, so any read past the
 * end faults.
 */
#include "sample_conversion.h"
#include "sample_helpers.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// Fills the argument struct in the order data, size, channels, sample rate 16000, format, channel;
// the default channel -1 asks for the mix of all channels, as reference below treats it.
std::vector<float> convert(const bytes_t& b, int32_t channels, int32_t format, int32_t channel = -1)
{
    return convert_to_float({b.data(), static_cast<uint32_t>(b.size()), channels, 16000, format, channel});
}

// ---------------------------------------------------------------------------
// G.711 decoding, from the segment layout of the standard: each code word
// names a sign, a segment and a 4-bit step within the segment; the decoder
// puts out the middle of that step's interval.

// A-law: the even bits are inverted on the line; a set sign bit is positive.
// Segment 0 covers magnitudes 0 to 32 in steps of 2, segment s >= 1 covers
// 16 x 2^s to 32 x 2^s in steps of 2^s (13-bit scale, full scale 4096).
double alaw_decoded(int code)
{
    // XOR with 0x55 undoes the inverted even bits. For example, code 0xD5 gives word 0x80: segment
    // 0, step 0, magnitude 0 + 0 + 1 = 1, and the sign bit is set, so the result is +1, which the
    // table must hold as 8 x 1 = 8.
    const int word = code ^ 0x55;
    const int segment = (word >> 4) & 7;
    const int step_index = word & 15;
    const double step = segment == 0 ? 2.0 : std::pow(2.0, segment);
    const double start = segment == 0 ? 0.0 : 16.0 * std::pow(2.0, segment);
    const double magnitude = start + step_index * step + step / 2.0;
    return (word & 0x80) ? magnitude : -magnitude;
}

// mu-law: all bits are inverted on the line; a set sign bit is negative.
// Segment s starts at 32 x 2^s - 33 and has steps of 2^(s+1) (14-bit scale,
// full scale 8159); the first step of segment 0 is the single value 0.
double mulaw_decoded(int code)
{
    // For example, code 0x80 gives word 0x7F: segment 7, step index 15, step 256, start 4096 - 33
    // = 4063, magnitude 4063 + 3840 + 128 = 8031, sign clear; 4 x 8031 = 32124 is the KnownEntries
    // value.
    const int word = ~code & 0xFF;
    const int segment = (word >> 4) & 7;
    const int step_index = word & 15;
    const double step = std::pow(2.0, segment + 1);
    const double start = 32.0 * std::pow(2.0, segment) - 33.0;
    const double magnitude = start + step_index * step + step / 2.0;
    return (word & 0x80) ? -magnitude : magnitude;
}

// The factor 8 lifts the 13-bit A-law scale to the 16-bit range. The comparison is exact float
// equality, and ASSERT stops at the first wrong code instead of reporting all 256.
TEST(G711Tables, ALawEveryEntry)
{
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(alaw_table[code], static_cast<float>(8.0 * alaw_decoded(code))) << "code " << code;
}

// The factor 4 lifts the 14-bit mu-law scale to the 16-bit range; codes 0xFF and 0x7F both decode
// to magnitude -1 + 0 + 1 = 0.
TEST(G711Tables, MuLawEveryEntry)
{
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(mulaw_table[code], static_cast<float>(4.0 * mulaw_decoded(code))) << "code " << code;
}

// Fixed anchors that do not go through the decoders above, so an error shared by a decoder and the
// table still shows. Each pair differs only in bit 7.
TEST(G711Tables, KnownEntries)
{
    EXPECT_EQ(alaw_table[0xD5], 8.0f);
    EXPECT_EQ(alaw_table[0x55], -8.0f);
    EXPECT_EQ(alaw_table[0xAA], 32256.0f);
    EXPECT_EQ(alaw_table[0x2A], -32256.0f);
    EXPECT_EQ(alaw_table[0x80], 5504.0f);
    EXPECT_EQ(alaw_table[0x00], -5504.0f);
    EXPECT_EQ(mulaw_table[0xFF], 0.0f);
    EXPECT_EQ(mulaw_table[0x7F], 0.0f);
    EXPECT_EQ(mulaw_table[0x80], 32124.0f);
    EXPECT_EQ(mulaw_table[0x00], -32124.0f);
}

// Every entry must be a whole number. A-law never reaches zero, with a smallest magnitude of 8,
// while mu-law does reach 0; the largest magnitudes are the KnownEntries extremes.
TEST(G711Tables, RangesAndSymmetry)
{
    for (int code = 0; code < 256; ++code) {
        const float a = alaw_table[code];
        const float u = mulaw_table[code];
        ASSERT_EQ(a, std::trunc(a));
        ASSERT_EQ(u, std::trunc(u));
        ASSERT_GE(std::fabs(a), 8.0f);
        ASSERT_LE(std::fabs(a), 32256.0f);
        ASSERT_LE(std::fabs(u), 32124.0f);
        // The sign bit alone separates a value from its negative.
        ASSERT_EQ(alaw_table[code ^ 0x80], -a) << code;
        ASSERT_EQ(mulaw_table[code ^ 0x80], -u) << code;
    }
}

// ---------------------------------------------------------------------------
// Worked values.

TEST(ConvertToFloat, StereoMixAndSelection)
{
    // Mixing weights each channel by 1/2, giving 2000 / 32768 = 0.06103515625; selecting channel 1
    // gives 3000 / 32768 = 0.091552734375.
    const bytes_t frame = pcm16_bytes({1000, 3000});
    ASSERT_EQ(convert(frame, 2, 0).size(), 1u);
    EXPECT_EQ(convert(frame, 2, 0)[0], 0.06103515625f);
    EXPECT_EQ(convert(frame, 2, 0, 1)[0], 0.091552734375f);
    EXPECT_EQ(convert(frame, 2, 0, 0)[0], 1000.0f / 32768.0f);
}

TEST(ConvertToFloat, ThreeFullScaleChannelsDoNotSumToTheSample)
{
    // The single-precision 1/3 makes the three terms add up to 32767 + 1/512.
    const std::vector<float> out = convert(pcm16_bytes({32767, 32767, 32767}), 3, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (32767.0f + 0x1p-9f) / 32768.0f);
    // Rules out expecting that averaging three equal samples returns the sample itself.
    EXPECT_NE(out[0], 32767.0f / 32768.0f);
}

TEST(ConvertToFloat, EachElementMixesItsOwnFrame)
{
    // The frames (0.25, 0.75) and (-0.5, 0.5) average to 0.5 and 0.0. Pairing samples across frame
    // boundaries, such as 0.75 with -0.5, would give different values.
    const std::vector<float> out = convert(float_bytes({0.25f, 0.75f, -0.5f, 0.5f}), 2, 6);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(ConvertToFloat, SelectionIsAWeightedSum)
{
    // The other channel's weight is 0, and 0 times an infinity or NaN is NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The frames are (0.25, inf), (0.5, nan) and (0.75, 1.0), with channel 0 selected. Only the
    // third frame stays finite: 0.75 x 1 + 1.0 x 0.
    const std::vector<float> out = convert(float_bytes({0.25f, inf, 0.5f, nan, 0.75f, 1.0f}), 2, 6, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], 0.75f);
}

TEST(ConvertToFloat, MonoFloatIsCopiedBitForBit)
{
    // A quiet NaN carrying a payload. memcmp is used instead of ==, because NaN never equals
    // itself and -0.0 == 0.0 would hide a lost sign.
    uint32_t nan_bits = 0xFFC0BEEFu;
    float nan;
    std::memcpy(&nan, &nan_bits, sizeof nan);
    const bytes_t raw = float_bytes({-0.0f, nan, std::numeric_limits<float>::denorm_min(), 3.5f});
    const std::vector<float> out = convert(raw, 1, 6);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(std::memcmp(out.data(), raw.data(), raw.size()), 0);
}

// One row: input bytes, channel count, format code, and the floats expected when all channels are
// mixed.
struct exact_case {
    const char* name;
    bytes_t bytes;
    int32_t channels;
    int32_t format;
    std::vector<float> expected;
};

void PrintTo(const exact_case& c, std::ostream* os)
{
    *os << c.name;
}

class ExactValues : public ::testing::TestWithParam<exact_case> {};

TEST_P(ExactValues, Converts)
{
    const exact_case& c = GetParam();
    const std::vector<float> out = convert(c.bytes, c.channels, c.format);
    // Sizes are checked first, so the loop below never indexes past the shorter vector.
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], c.expected[i]) << i;
}

// The row names tie the codes to formats: 0 int16, 1 uint8, 2 A-law, 3 mu-law, 4 int32, 5 int24, 6
// float. Incomplete frames drop out, so five bytes of stereo 16-bit give one value. Codes outside
// 0 to 6 give nothing. int32 max rounds up to 2^31 as a float, so it maps to exactly 1.0.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExactValues,
    ::testing::Values(
        exact_case{"Int16Limits", pcm16_bytes({-32768, 32767, 0, 1}), 1, 0, {-1.0f, 0.999969482421875f, 0.0f, 0x1p-15f}},
        exact_case{"Uint8", {0, 128, 255, 127}, 1, 1, {-1.0f, 0.0f, 0.9921875f, -0.0078125f}},
        exact_case{"ALaw", {0xD5, 0x55, 0xAA}, 1, 2, {0.000244140625f, -0.000244140625f, 32256.0f / 32768.0f}},
        exact_case{"MuLaw", {0xFF, 0x7F, 0x80, 0x00}, 1, 3, {0.0f, 0.0f, 0.9803466796875f, -0.9803466796875f}},
        exact_case{"Int32Limits",
                   pcm32_bytes({std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 1, -1}),
                   1,
                   4,
                   {1.0f, -1.0f, 0x1p-31f, -0x1p-31f}},
        // hi from bytes 1 and 2, lo from byte 0: (hi x 256 + lo) / 2^23.
        exact_case{"Int24",
                   {0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00},
                   1,
                   5,
                   {0x1p-15f, -1.0f, 8388607.0f / 8388608.0f, -0x1p-23f, 0x1p-23f}},
        exact_case{"FiveBytesOfStereo16", {0xE8, 0x03, 0xB8, 0x0B, 0x55}, 2, 0, {0.06103515625f}},
        exact_case{"ThreeBytesOfStereo16", {1, 2, 3}, 2, 0, {}},
        exact_case{"TwelveBytesOfStereo24", bytes_t(12, 0), 2, 5, {0.0f, 0.0f}},
        exact_case{"ElevenBytesOfStereo24", bytes_t(11, 0), 2, 5, {0.0f}},
        exact_case{"SevenBytesOfStereoFloat", bytes_t(7, 0), 2, 6, {}},
        exact_case{"NoBytes", {}, 1, 0, {}},
        exact_case{"UnsupportedCode", bytes_t(64, 1), 1, -1, {}},
        exact_case{"CodeSeven", bytes_t(64, 1), 2, 7, {}},
        exact_case{"NegativeCode", bytes_t(64, 1), 2, std::numeric_limits<int32_t>::min(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel counts of zero or below, and a selected channel outside -1 to channels - 1, each give an
// empty vector rather than an error.
TEST(ConvertToFloat, BrokenPreconditionsGiveNothing)
{
    const bytes_t raw(64, 0x40);
    EXPECT_TRUE(convert(raw, 0, 0).empty());
    EXPECT_TRUE(convert(raw, -2, 0).empty());
    EXPECT_TRUE(convert(raw, std::numeric_limits<int32_t>::min(), 1).empty());
    EXPECT_TRUE(convert(raw, 2, 0, -2).empty());
    EXPECT_TRUE(convert(raw, 2, 0, 2).empty());
    EXPECT_TRUE(convert(raw, 2, 6, 1000).empty());
}

TEST(ConvertToFloat, SampleRateIsNotUsed)
{
    const bytes_t raw = noise_bytes(96, 5);
    const auto a = convert_to_float({raw.data(), 96, 3, 8000, 0, -1});
    const auto b = convert_to_float({raw.data(), 96, 3, -1, 0, -1});
    EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------------------
// Whole value ranges against their closed forms.

TEST(ConvertToFloat, Int16EveryValue)
{
    // Every 16-bit value is written little-endian in ascending order, so out[v + 32768] belongs to
    // v, and ldexp(v, -15) is exactly v / 32768.
    bytes_t raw;
    for (int v = -32768; v <= 32767; ++v) {
        raw.push_back(static_cast<uint8_t>(v & 0xFF));
        raw.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    const std::vector<float> out = convert(raw, 1, 0);
    ASSERT_EQ(out.size(), 65536u);
    for (int v = -32768; v <= 32767; ++v)
        ASSERT_EQ(out[static_cast<size_t>(v + 32768)], std::ldexp(static_cast<float>(v), -15)) << v;
}

TEST(ConvertToFloat, ByteCodesEveryValue)
{
    // uint8 is centred at 128 and scaled by 2^-7, so 255 gives 127/128 = 0.9921875. The G.711
    // codes are decoded, lifted to the 16-bit scale, then scaled by 2^-15.
    bytes_t raw(256);
    for (int v = 0; v < 256; ++v)
        raw[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    const std::vector<float> u8 = convert(raw, 1, 1);
    const std::vector<float> a = convert(raw, 1, 2);
    const std::vector<float> u = convert(raw, 1, 3);
    ASSERT_EQ(u8.size(), 256u);
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(u8[v], std::ldexp(static_cast<float>(v - 128), -7)) << v;
        ASSERT_EQ(a[v], static_cast<float>(std::ldexp(8.0 * alaw_decoded(v), -15))) << v;
        ASSERT_EQ(u[v], static_cast<float>(std::ldexp(4.0 * mulaw_decoded(v), -15))) << v;
    }
}

TEST(ConvertToFloat, Int24And32ClosedForms)
{
    // 60000 bytes split evenly into 20000 three-byte and 15000 four-byte samples.
    const bytes_t raw = noise_bytes(3 * 4 * 5000, 11);
    const std::vector<float> i24 = convert(raw, 1, 5);
    const std::vector<float> i32 = convert(raw, 1, 4);
    ASSERT_EQ(i24.size(), 4u * 5000);
    ASSERT_EQ(i32.size(), 3u * 5000);
    for (size_t k = 0; k < i24.size(); ++k) {
        // Sign extension from bit 23: bytes FF FF FF give 0xFFFFFF, which becomes -1 and maps to
        // -2^-23.
        int32_t v = raw[3 * k] | (raw[3 * k + 1] << 8) | (raw[3 * k + 2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        ASSERT_EQ(i24[k], std::ldexp(static_cast<float>(v), -23)) << k;
    }
    for (size_t k = 0; k < i32.size(); ++k) {
        // Assembled in an unsigned value from the top byte down, so no shift moves a bit into the
        // sign of an int.
        uint32_t u = 0;
        for (int b = 3; b >= 0; --b)
            u = (u << 8) | raw[4 * k + static_cast<size_t>(b)];
        const int32_t v = static_cast<int32_t>(u);
        ASSERT_EQ(i32[k], std::ldexp(static_cast<float>(v), -31)) << k;
    }
}

TEST(ConvertToFloat, MonoFormulaEqualsTheWeightedSum)
{
    // A selected channel is a weighted sum with the weight 1; for one channel
    // the mono formulas must give exactly the same values.
    const bytes_t raw = noise_bytes(4 * 3000, 23);
    // The 12000 input bytes divide by every sample size from 1 to 4, so the mono input ends on a
    // whole sample.
    for (int32_t format : {0, 1, 2, 3, 4, 5}) {
        const uint32_t size = sample_size(format);
        const std::vector<float> mono = convert(raw, 1, format);
        // Interleave each sample with a finite partner in a second channel.
        bytes_t stereo;
        for (size_t k = 0; k + size <= raw.size(); k += size) {
            stereo.insert(stereo.end(), raw.begin() + static_cast<std::ptrdiff_t>(k),
                          raw.begin() + static_cast<std::ptrdiff_t>(k + size));
            stereo.insert(stereo.end(), size, 0x11);
        }
        const std::vector<float> selected = convert(stereo, 2, format, 0);
        ASSERT_EQ(mono.size(), selected.size()) << format;
        for (size_t i = 0; i < mono.size(); ++i)
            ASSERT_EQ(mono[i], selected[i]) << "format " << format << " sample " << i;
    }
}

// ---------------------------------------------------------------------------
// The step-by-step single-precision sum, over many channel counts and
// selections, against a plain rendering of the conversion rules.

float term_value(const uint8_t* s, int32_t format)
{
    // One sample before weighting. Codes 0 to 3 are kept on the 16-bit scale, with uint8 widened
    // by 256; codes 4 to 6 are already normalised. Results are compared bit for bit, so the order
    // of the divisions matters.
    switch (format) {
    case 0: return static_cast<float>(static_cast<int16_t>(s[0] | (s[1] << 8)));
    case 1: return (static_cast<float>(s[0]) - 128.0f) * 256.0f;
    case 2: return alaw_table[s[0]];
    case 3: return mulaw_table[s[0]];
    case 4: {
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 |
                                               static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[3]) << 24);
        return ((static_cast<float>(v) / 32768.0f) / 32768.0f) / 2.0f;
    }
    case 5: {
        // For example, bytes 00 00 80 give hi = -32768 and lo = 0, so the value is exactly -1.0.
        const int16_t hi = static_cast<int16_t>(s[1] | (s[2] << 8));
        return (static_cast<float>(hi) + static_cast<float>(s[0]) / 256.0f) / 32768.0f;
    }
    default: {
        float f;
        std::memcpy(&f, s, sizeof f);
        return f;
    }
    }
}

// frames is the byte count divided by the frame size, rounded down, so a trailing partial frame
// drops out. Each weighted term is added to a running float sum in channel order, and codes 0 to 3
// are divided by 32768 once at the end.
std::vector<float> reference(const bytes_t& raw, int32_t channels, int32_t format, int32_t channel)
{
    const uint32_t size = sample_size(format);
    const size_t frames = raw.size() / (size * static_cast<size_t>(channels));
    std::vector<float> out;
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; ++c) {
            // The mixing weight is the single-precision 1/channels, not an exact fraction. When a
            // channel is selected, the other channels still join the sum with weight 0.
            const float w = channel == -1 ? 1.0f / static_cast<float>(channels) : (c == channel ? 1.0f : 0.0f);
            const float term = term_value(&raw[(i * channels + c) * size], format) * w;
            sum = sum + term;
        }
        out.push_back(format <= 3 ? sum / 32768.0f : sum);
    }
    return out;
}

TEST(ConvertToFloat, MultiChannelSumsFollowTheChannelOrder)
{
    for (int32_t format = 0; format <= 6; ++format) {
        for (int32_t channels = 2; channels <= 7; ++channels) {
            // The 3 extra bytes leave a partial frame that must be dropped. The second argument to
            // noise_bytes varies with each format and channel-count pair.
            bytes_t raw = noise_bytes(sample_size(format) * channels * 50 + 3, format * 100 + channels);
            if (format == 6) {
                // Keep the floats finite and of a size at which rounding shows.
                for (size_t k = 3; k < raw.size(); k += 4)
                    raw[k] = static_cast<uint8_t>((raw[k] & 0x80) | 0x3F);
            }
            // Starts at -1, the mix, and then covers every channel that can be selected.
            for (int32_t channel = -1; channel < channels; ++channel) {
                const std::vector<float> out = convert(raw, channels, format, channel);
                const std::vector<float> want = reference(raw, channels, format, channel);
                ASSERT_EQ(out.size(), want.size());
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_TRUE(same_bits(out[i], want[i]))
                        << "format " << format << ", " << channels << " channels, channel " << channel << ", frame "
                        << i << ": " << out[i] << " vs " << want[i];
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The converter reads no byte at or beyond the block's end: the block is put
// right before a page that cannot be read.

class guarded_block {
public:
    // Maps two read-write pages, then makes the second unreadable; any access to it faults and
    // ends the test process.
    guarded_block()
    {
        page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* p = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base = static_cast<uint8_t*>(p);
        if (::mprotect(base + page, page, PROT_NONE) != 0)
            throw std::runtime_error("mprotect failed");
    }
    // Unmapping covers both pages. Copying is deleted so that no two objects unmap the same
    // mapping.
    ~guarded_block() { ::munmap(base, 2 * page); }
    guarded_block(const guarded_block&) = delete;
    guarded_block& operator=(const guarded_block&) = delete;

    // n bytes ending at the unreadable page.
    const uint8_t* place(const bytes_t& bytes)
    {
        // The last byte sits just before the protected page; an empty vector puts start on the
        // page boundary itself. Each call overwrites the bytes before that boundary.
        uint8_t* start = base + page - bytes.size();
        if (!bytes.empty()) // memcpy from an empty vector's null data() is undefined
            std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    size_t page = 0;
    uint8_t* base = nullptr;
};

TEST(ConvertToFloat, NeverReadsPastTheBlock)
{
    guarded_block guard;
    for (int32_t format = 0; format <= 6; ++format) {
        for (int32_t channels = 1; channels <= 3; ++channels) {
            const uint32_t frame = sample_size(format) * static_cast<uint32_t>(channels);
            // Byte counts run from 0 to three frames plus one, so every length of trailing partial
            // frame is tried; with a 4-byte frame, for instance, 9 bytes must give 2 values.
            for (uint32_t bytes = 0; bytes <= 3 * frame + 1; ++bytes) {
                const uint8_t* data = guard.place(noise_bytes(bytes, bytes));
                const std::vector<float> out = convert_to_float({data, bytes, channels, 8000, format, -1});
                ASSERT_EQ(out.size(), bytes / frame) << format << " " << channels << " " << bytes;
            }
        }
    }
}

} // namespace
