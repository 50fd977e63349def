/*
 * Tests how an opened WAV record delivers frames through read_float and read_int16: the counts
 * they return, channel mixing and selection, conversion from each sample format, skips with a null
 * buffer, and short reads at the end of input. FrameRead and BulkRead run each test once per
 * wav_source. BulkRead compares reads, done whole or in uneven pieces, with convert_to_float
 * applied to the same bytes. The last group checks that channel_weights, which writes at most 128
 * entries, matches the weights the conversion applies.
 */
#include "audio_file.h"
#include "sample_conversion.h"
#include "sample_helpers.h"
#include "wav_builder.h"
#include "wav_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// Builds a WAV whose header carries the given format tag, channel count and bit depth around data.
// claim_extra is added to the data size the header states, beyond the bytes actually present.
bytes_t wav_of(uint16_t tag, uint16_t channels, uint16_t bits, bytes_t data, uint32_t claim_extra = 0)
{
    wav_layout layout;
    layout.format.tag = tag;
    layout.format.channels = channels;
    layout.format.bits = bits;
    layout.data = std::move(data);
    layout.data_size_extra = claim_extra;
    return build_wav(layout);
}

// A float that no read produces, to see which elements a read left alone.
const float untouched = -12345.5f;

// Parameterised by wav_source, so memory and file input must give identical results.
class FrameRead : public ::testing::TestWithParam<wav_source> {};

TEST_P(FrameRead, StereoMixOf1001Bytes)
{
    std::vector<int16_t> values;
    for (int i = 0; i < 500; ++i)
        values.push_back(static_cast<int16_t>(i * 131 - 32768));
    bytes_t data = pcm16_bytes(values);
    // 500 values make 250 stereo frames of 4 bytes. The extra byte leaves get_frames at 250 and is
    // never reached by the 250-frame read.
    data.push_back(0x7F); // a byte that makes no whole frame
    opened_wav reader(GetParam(), wav_of(1, 2, 16, data));
    ASSERT_EQ(reader->get_frames(), 250u);
    std::vector<float> samples(251, untouched);
    // The return counts bytes consumed, here 250 frames × 4 = 1000, not samples delivered.
    EXPECT_EQ(reader->read_float(samples.data(), 250), 1000);
    for (size_t i = 0; i < 250; ++i) {
        float sum = 0.0f;
        // Halving each channel, adding in this order and dividing last reproduces the float
        // rounding of the mix, so ASSERT_EQ can compare exactly.
        sum = sum + static_cast<float>(values[2 * i]) * 0.5f;
        sum = sum + static_cast<float>(values[2 * i + 1]) * 0.5f;
        ASSERT_EQ(samples[i], sum / 32768.0f) << i;
    }
    // One sample is written per frame, so the spare slot keeps its marker.
    EXPECT_EQ(samples[250], untouched);
}

TEST_P(FrameRead, Mono16IsConvertedAndCountsBytes)
{
    std::vector<int16_t> values;
    for (int i = 0; i < 100; ++i)
        values.push_back(static_cast<int16_t>(i * 655 - 32768));
    opened_wav reader(GetParam(), wav_pcm16(values));
    std::vector<float> samples(100);
    EXPECT_EQ(reader->read_float(samples.data(), 100), 200);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(samples[i], static_cast<float>(values[i]) / 32768.0f);
}

TEST_P(FrameRead, MonoFloatIsBitForBit)
{
    std::vector<float> values = {0.25f,
                                 -0.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -7.5f,
                                 1e30f};
    // A NaN payload, negative zero, a denormal and infinity would reveal any rescaling or
    // canonicalising step. The memcmp below needs the mono float input to arrive unchanged.
    uint32_t nan_bits = 0x7FC01234u; // a quiet NaN with a payload
    float nan;
    std::memcpy(&nan, &nan_bits, sizeof nan);
    values.push_back(nan);
    while (values.size() < 100)
        values.push_back(static_cast<float>(values.size()) / 3.0f);
    opened_wav reader(GetParam(), wav_float(values));
    std::vector<float> samples(100);
    EXPECT_EQ(reader->read_float(samples.data(), 100), 400);
    EXPECT_EQ(std::memcmp(samples.data(), values.data(), 400), 0);
}

TEST_P(FrameRead, SkipMovesByWholeFrames)
{
    std::vector<int16_t> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(static_cast<int16_t>(i * 100));
    opened_wav reader(GetParam(), wav_pcm16(values, 16000, 2));
    // With a null buffer the frames are skipped, and the return is the frame count, not bytes.
    // Skipping 10 and then 3 leaves the position at frame 13.
    EXPECT_EQ(reader->read_float(nullptr, 0), 0);
    EXPECT_EQ(reader->read_float(nullptr, 10), 10);
    EXPECT_EQ(reader->read_int16(nullptr, 3), 3);
    float sample = untouched;
    EXPECT_EQ(reader->read_float(&sample, 1), 4);
    // Frame 13 holds values 26 and 27.
    float sum = 0.0f;
    sum = sum + 2600.0f * 0.5f;
    sum = sum + 2700.0f * 0.5f;
    EXPECT_EQ(sample, sum / 32768.0f);
}

TEST_P(FrameRead, SkipBeyondTheEndAndBeyond32Bits)
{
    opened_wav reader(GetParam(), wav_pcm16({10, 20, 30, 40}, 16000, 2));
    // 2^30 frames of 4 bytes do not fit a 32-bit byte count: nothing moves.
    EXPECT_EQ(reader->read_float(nullptr, 0x40000000u), 0);
    // 0xFFFFFFFF frames × 4 bytes overflows 32 bits in the same way, so this skip is also refused,
    // even through read_int16.
    EXPECT_EQ(reader->read_int16(nullptr, 0xFFFFFFFFu), 0);
    float sample = untouched;
    EXPECT_EQ(reader->read_float(&sample, 1), 4);
    EXPECT_EQ(sample, (10.0f * 0.5f + 20.0f * 0.5f) / 32768.0f);
    // The largest count that fits passes over the end like any seek.
    EXPECT_EQ(reader->read_float(nullptr, 0x3FFFFFFFu), 0x3FFFFFFF);
    EXPECT_EQ(reader->read_float(&sample, 1), 0);
}

TEST_P(FrameRead, ShortReadDeliversWhatArrived)
{
    std::vector<int16_t> values(50);
    for (int i = 0; i < 50; ++i)
        values[i] = static_cast<int16_t>(1000 + i);
    opened_wav reader(GetParam(), wav_pcm16(values));
    std::vector<float> samples(100, untouched);
    // 100 frames of 2 bytes are asked for but only 100 bytes exist. The 50 samples that arrived
    // are converted and the rest of the buffer is left alone.
    EXPECT_EQ(reader->read_float(samples.data(), 100), 100);
    for (size_t i = 0; i < 50; ++i)
        ASSERT_EQ(samples[i], static_cast<float>(values[i]) / 32768.0f);
    for (size_t i = 50; i < 100; ++i)
        ASSERT_EQ(samples[i], untouched);
    float more = untouched;
    // After a short read the stream stays failed. Later reads of either kind return 0 and write
    // nothing, and a skip moves nothing.
    EXPECT_EQ(reader->read_float(&more, 1), 0);
    EXPECT_EQ(more, untouched);
    short word = 77;
    EXPECT_EQ(reader->read_int16(&word, 1), 0);
    EXPECT_EQ(word, 77);
    EXPECT_EQ(reader->read_float(nullptr, 5), 0) << "a failed stream does not skip";
}

TEST_P(FrameRead, ShortDirectReadsWriteOnlyWhatArrived)
{
    opened_wav floats(GetParam(), wav_float({0.5f, 0.25f}));
    float f[4] = {untouched, untouched, untouched, untouched};
    // Asked for 16 and 8 bytes, these mono float and mono 16-bit reads get 8 and 4. Slots beyond
    // what arrived must keep their old values.
    EXPECT_EQ(floats->read_float(f, 4), 8);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.25f);
    EXPECT_EQ(f[2], untouched);

    opened_wav words(GetParam(), wav_pcm16({-5, 6}));
    short s[4] = {9, 9, 9, 9};
    EXPECT_EQ(words->read_int16(s, 4), 4);
    EXPECT_EQ(s[0], -5);
    EXPECT_EQ(s[1], 6);
    EXPECT_EQ(s[2], 9);
}

TEST_P(FrameRead, ReadsGoOnPastTheDataChunk)
{
    // A read is bounded by the input, not by the data chunk: asked for more
    // frames than the chunk holds, it decodes the bytes that follow it.
    const bytes_t file = concat({wav_pcm16({1, 2}), make_chunk("LIST", {0x10, 0x20})});
    // After the 4 data bytes come the LIST chunk's 8-byte header and 2 bytes of content, so 14
    // bytes are read and turned into 7 samples, indices 0 to 6.
    opened_wav reader(GetParam(), file);
    ASSERT_EQ(reader->get_frames(), 2u);
    std::vector<float> samples(10, untouched);
    EXPECT_EQ(reader->read_float(samples.data(), 10), 14);
    EXPECT_EQ(samples[1], 2.0f / 32768.0f);
    // Sample 2 is the chunk id's first two bytes taken as a little-endian int16.
    EXPECT_EQ(samples[2], static_cast<float>(int16_t('L' | ('I' << 8))) / 32768.0f);
    EXPECT_EQ(samples[6], static_cast<float>(0x2010) / 32768.0f);
    EXPECT_EQ(samples[7], untouched);
}

TEST_P(FrameRead, SelectedChannelAlone)
{
    const std::vector<int16_t> values = {32767, -100, -32768, 3000, 16384, 32767, 1, -32768, -1, 0};
    opened_wav reader(GetParam(), wav_pcm16(values, 16000, 2));
    // Channel 1 is delivered alone at full weight, so each sample is just its value divided by
    // 32768.
    reader->select_channel(1);
    float second[5];
    EXPECT_EQ(reader->read_float(second, 5), 20);
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(second[i], static_cast<float>(values[2 * i + 1]) / 32768.0f) << i;

    opened_wav again(GetParam(), wav_pcm16(values, 16000, 2));
    again->select_channel(0);
    short words[5];
    EXPECT_EQ(again->read_int16(words, 5), 20);
    // Int16 reads of a selected channel pass through float, then are scaled by 32767 and
    // truncated. So 32767 gives 32766, -32768 gives -32767, 16384 (16383.5) gives 16383, and both
    // 1 and -1 give 0.
    const short expected[5] = {32766, -32767, 16383, 0, 0};
    for (size_t i = 0; i < 5; ++i)
        ASSERT_EQ(words[i], expected[i]) << i;
}

TEST_P(FrameRead, Int16OfMono16IsTheFileUnchanged)
{
    const std::vector<int16_t> values = {-32768, -1, 0, 1, 32767, 12345};
    opened_wav reader(GetParam(), wav_pcm16(values));
    std::vector<short> words(6);
    EXPECT_EQ(reader->read_int16(words.data(), 6), 12);
    for (size_t i = 0; i < 6; ++i)
        ASSERT_EQ(words[i], values[i]);
}

TEST_P(FrameRead, Int16OfMono16IgnoresTheFormat)
{
    // A mu-law header with 16 bits: the words are still taken as they lie.
    opened_wav reader(GetParam(), wav_of(7, 1, 16, pcm16_bytes({-300, 400})));
    short words[2];
    EXPECT_EQ(reader->read_int16(words, 2), 4);
    EXPECT_EQ(words[0], -300);
    EXPECT_EQ(words[1], 400);
}

TEST_P(FrameRead, Int16OfFloatsSaturatesThenKeepsTheLow16Bits)
{
    struct conversion {
        float value;
        short expected;
    };
    // Each float is multiplied by 32767, truncated towards zero into an int32 that saturates, and
    // then only the low 16 bits are kept. For example 2.0 gives 65534, whose low half is -2 as a
    // short, and NaN gives 0.
    const conversion cases[] = {
        {1.0f, 32767},
        {-1.0f, -32767},
        {0.5f, 16383},   // 16383.5 truncated
        {-0.5f, -16383}, // towards zero
        {2.0f, -2},      // 65534 wraps to its low 16 bits
        {3.0f, 32765},   // 98301 = 0x17FFD
        {1e10f, -1},     // saturates at 0x7FFFFFFF
        {-1e10f, 0},     // saturates at 0x80000000
        {std::numeric_limits<float>::infinity(), -1},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back(c.value);
    // Mono 32-bit float goes through the conversion for 16-bit reads.
    opened_wav reader(GetParam(), wav_float(values));
    std::vector<short> words(values.size(), 99);
    EXPECT_EQ(reader->read_int16(words.data(), static_cast<uint32_t>(values.size())),
              static_cast<int>(4 * values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(words[i], cases[i].expected) << cases[i].value;
}

TEST_P(FrameRead, UndecodableFormatReadsButDeliversNothing)
{
    // 24-bit stereo: 60 bytes make 10 frames of 6 bytes. A 4-frame read consumes 24 bytes but
    // leaves both buffers untouched.
    opened_wav reader(GetParam(), wav_of(1, 2, 24, noise_bytes(60, 3)));
    ASSERT_EQ(reader->get_frames(), 10u);
    std::vector<float> samples(10, untouched);
    EXPECT_EQ(reader->read_float(samples.data(), 4), 24);
    for (float s : samples)
        ASSERT_EQ(s, untouched);
    std::vector<short> words(10, 5);
    EXPECT_EQ(reader->read_int16(words.data(), 4), 24);
    for (short w : words)
        ASSERT_EQ(w, 5);
    // The skip again returns frames, 2, which shows the stream is still readable after reads that
    // delivered nothing.
    EXPECT_EQ(reader->read_float(nullptr, 2), 2) << "the stream moved on";
}

TEST_P(FrameRead, G711WithSixteenBitHeaderDeliversTheFirstDecodedSamples)
{
    // 2 bytes per sample are taken from the input, but each byte decodes to a
    // sample; only as many samples as frames asked for are delivered.
    const bytes_t data = {0xD5, 0x55, 0xAA, 0x2A, 0x13, 0x37, 0x80, 0x00};
    // With tag 6 and 16 bits, 3 frames take 6 bytes, which decode to six samples. Only the first
    // three are delivered.
    opened_wav reader(GetParam(), wav_of(6, 1, 16, data));
    ASSERT_EQ(reader->get_frames(), 4u);
    std::vector<float> samples(8, untouched);
    EXPECT_EQ(reader->read_float(samples.data(), 3), 6);
    EXPECT_EQ(samples[0], 8.0f / 32768.0f);
    EXPECT_EQ(samples[1], -8.0f / 32768.0f);
    EXPECT_EQ(samples[2], 32256.0f / 32768.0f);
    EXPECT_EQ(samples[3], untouched);
    // This frame takes bytes 6 and 7, and the sample decoded from byte 6 is the one delivered.
    EXPECT_EQ(reader->read_float(samples.data(), 1), 2);
    EXPECT_EQ(samples[0], 5504.0f / 32768.0f) << "the next read starts at byte 6";
}

TEST_P(FrameRead, ChannelSelectionIsChecked)
{
    opened_wav reader(GetParam(), wav_pcm16({100, 200, 300, 400}, 16000, 2));
    // -1 selects the mix, and 0 and 1 are this stereo file's channels. Any other index throws
    // runtime_error with a fixed text.
    EXPECT_NO_THROW(reader->select_channel(-1));
    EXPECT_NO_THROW(reader->select_channel(0));
    EXPECT_NO_THROW(reader->select_channel(1));
    for (int bad : {-2, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        try {
            reader->select_channel(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Bad audio channel index.");
        }
    }
    // The failed calls left channel 1 selected.
    float sample;
    EXPECT_EQ(reader->read_float(&sample, 1), 4);
    EXPECT_EQ(sample, 200.0f / 32768.0f);
    reader->select_channel(-1);
    EXPECT_EQ(reader->read_float(&sample, 1), 4);
    // Back on the mix, the second frame is the two halved values added together.
    EXPECT_EQ(sample, (300.0f * 0.5f + 400.0f * 0.5f) / 32768.0f);
}

TEST_P(FrameRead, ClosedRecordReadsNothing)
{
    // parsed_record gives direct access to the record's stream and channel fields, which the
    // checks below inspect after close.
    parsed_record record(GetParam(), wav_pcm16({1, 2, 3, 4}, 16000, 2));
    record->close();
    EXPECT_FALSE(record->stream);
    record->close(); // closing twice does nothing
    float f = untouched;
    short s = 7;
    // After close, every read and skip returns 0 and writes nothing.
    EXPECT_EQ(record->read_float(&f, 1), 0);
    EXPECT_EQ(record->read_float(nullptr, 1), 0);
    EXPECT_EQ(record->read_int16(&s, 1), 0);
    EXPECT_EQ(record->read_int16(nullptr, 1), 0);
    EXPECT_EQ(f, untouched);
    EXPECT_EQ(s, 7);
    try {
        record->select_channel(0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Audio is not opened yet to allow channel selection.");
    }
    // The failed selection did not change the channel, which is still the -1 mix.
    EXPECT_EQ(record->channel, -1);
}

INSTANTIATE_TEST_SUITE_P(Sources, FrameRead, both_sources, source_param_name);

// ---------------------------------------------------------------------------
// Converting reads work block by block; whatever the sizes, they must give
// the same samples and results as converting everything at once.

struct bulk_case {
    const char* name;
    uint16_t tag;
    uint16_t channels;
    uint16_t bits;
    uint32_t data_bytes;   // bytes present in the data chunk
    uint32_t claim_extra;  // the header claims this many more
    uint32_t extra_frames; // ask for this many frames beyond get_frames()
    int channel;           // selection, -1 for the mix
};

void PrintTo(const bulk_case& c, std::ostream* os)
{
    *os << c.name;
}

// Channel counts of 3, 5 and 7 give frame sizes of 6, 5 and 28 bytes. Trailing byte counts that
// are not whole frames leave partial frames at the end.
const bulk_case bulk_cases[] = {
    {"Stereo16", 1, 2, 16, 140000, 0, 0, -1},
    {"ThreeChannels16", 1, 3, 16, 6 * 21851, 0, 0, -1}, // 131106 bytes: frames straddle 64 KiB
    {"ThreeChannels16Second", 1, 3, 16, 6 * 21851, 0, 0, 1},
    {"ThreeChannels16PartialFrame", 1, 3, 16, 6 * 21851 + 5, 0, 0, -1},
    {"FiveChannels8", 1, 5, 8, 5 * 30001, 0, 0, -1},
    {"FiveChannels8Last", 1, 5, 8, 5 * 30001, 0, 0, 4},
    {"SevenChannels32", 1, 7, 32, 28 * 5000 + 3, 0, 0, -1},
    {"StereoFloat", 3, 2, 32, 8 * 20000, 0, 0, -1},
    {"ThreeChannelsFloat", 3, 3, 32, 12 * 15000, 0, 0, 2},
    {"MonoFloat", 3, 1, 32, 4 * 40000, 0, 0, -1},
    {"Mono8", 1, 1, 8, 70000, 0, 0, -1},
    {"Mono16", 1, 1, 16, 140002, 0, 0, -1},
    {"ThreeChannelsALaw", 6, 3, 8, 3 * 30000, 0, 0, -1},
    {"StereoMuLaw", 7, 2, 8, 2 * 40000, 0, 0, 0},
    // Two bytes per sample read, one decoded per byte: half the decoded samples
    // are delivered, which ends within the first block.
    {"StereoALaw16Bits", 6, 2, 16, 4 * 35000, 0, 0, -1},
    {"ThreeChannelsMuLaw16Bits", 7, 3, 16, 6 * 30000, 0, 0, -1},
    {"MuLaw24Bits", 7, 1, 24, 3 * 40000, 0, 0, -1},
    // More frames asked for than are there: the read comes up short.
    {"ThreeChannels16ShortRead", 1, 3, 16, 6 * 21851 + 4, 60000, 1000, -1},
    {"FiveChannels8ShortRead", 1, 5, 8, 5 * 30001 + 2, 0, 77, -1},
    {"StereoFloatShortRead", 3, 2, 32, 8 * 20000 + 7, 9999, 5, 1},
    {"ALaw16BitsShortRead", 6, 2, 16, 4 * 35000 + 3, 0, 40000, -1},
    // Nothing decodes; the bytes are read all the same.
    {"Pcm24", 1, 2, 24, 6 * 20000, 0, 0, -1},
    {"Pcm24ShortRead", 1, 2, 24, 6 * 20000, 0, 10, -1},
};

class BulkRead : public ::testing::TestWithParam<std::tuple<bulk_case, wav_source>> {
protected:
    bytes_t data() const
    {
        const bulk_case& c = std::get<0>(GetParam());
        // The seed combines size and tag, so each case gets different noise.
        bytes_t d = noise_bytes(c.data_bytes, c.data_bytes ^ c.tag);
        if (c.tag == 3) {
            // Finite floats of ordinary size, so that mixes stay numbers.
            for (size_t i = 0; i + 4 <= d.size(); i += 4) {
                // Each float keeps its sign while the other bits of its top byte are forced to
                // 0x3E. This bounds the exponent, so no infinity or NaN can appear.
                d[i + 3] = static_cast<uint8_t>((d[i + 3] & 0x80) | 0x3E);
            }
        }
        return d;
    }

    // The whole raw block converted at once: what the reads must deliver.
    std::vector<float> whole(const bytes_t& raw, uint32_t bytes) const
    {
        const bulk_case& c = std::get<0>(GetParam());
        const int32_t format = reader_format();
        // The whole block is converted with the case's channel count and selection, so whole()
        // applies the same weights as the reader.
        return convert_to_float({raw.data(), bytes, c.channels, 16000, format, c.channel});
    }

    int32_t reader_format() const
    {
        const bulk_case& c = std::get<0>(GetParam());
        // The format code comes from a record with only a header, so whole() converts with the
        // same code the reader chose for this tag and bit depth.
        parsed_record record(wav_source::memory, wav_of(c.tag, c.channels, c.bits, {}));
        return record->format;
    }

    uint32_t frame_bytes() const
    {
        const bulk_case& c = std::get<0>(GetParam());
        // Bytes per frame, for example 3 channels × 2 bytes = 6, or 2 channels × 3 bytes = 6 for
        // 24-bit.
        return c.channels * (c.bits / 8u);
    }

    // The case's recording of raw, opened from source, its channel selected.
    opened_wav open(wav_source source, const bytes_t& raw) const
    {
        const bulk_case& c = std::get<0>(GetParam());
        opened_wav reader(source, wav_of(c.tag, c.channels, c.bits, raw, c.claim_extra));
        // A channel is selected only when the case names one; -1 keeps the mix.
        if (c.channel != -1)
            reader->select_channel(c.channel);
        return reader;
    }
};

TEST_P(BulkRead, FloatsInOneCallMatchTheWholeConversion)
{
    const auto& [c, source] = GetParam();
    const bytes_t raw = data();
    opened_wav reader = open(source, raw);
    const uint32_t frames = reader->get_frames() + c.extra_frames;
    ASSERT_EQ(reader->get_frames(), c.data_bytes / frame_bytes());

    // The expected byte count is the request capped by the bytes present. FiveChannels8ShortRead
    // asks for (30001 + 77) × 5 = 150390 and gets the 150007 that exist.
    const uint32_t requested = frames * frame_bytes();
    const uint32_t got = std::min<uint32_t>(requested, static_cast<uint32_t>(raw.size()));
    const std::vector<float> expected = whole(raw, got);

    std::vector<float> samples(frames + 1, untouched);
    EXPECT_EQ(reader->read_float(samples.data(), frames), static_cast<int>(got));
    // Formats that decode fewer samples than frames deliver only expected.size() samples, and
    // 24-bit PCM delivers none. The remaining slots stay untouched.
    const size_t delivered = std::min<size_t>(expected.size(), frames);
    for (size_t i = 0; i < delivered; ++i)
        ASSERT_TRUE(same_bits(samples[i], expected[i])) << i << ": " << samples[i] << " vs " << expected[i];
    for (size_t i = delivered; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], untouched) << i;
}

TEST_P(BulkRead, FloatsInPiecesMatchTheConversionOfEachPiece)
{
    const auto& [c, source] = GetParam();
    const bytes_t raw = data();
    opened_wav reader = open(source, raw);
    const uint32_t frames = reader->get_frames() + c.extra_frames;

    // Pieces of uneven sizes, so that reads start at every kind of offset.
    uint32_t done = 0;
    uint32_t offset = 0; // bytes consumed so far
    // Piece sizes go 1, 10, 37, 118 and so on, growing by ×3 + 7, so each read starts at a
    // different offset from the last.
    for (uint32_t piece = 1; done < frames; piece = piece * 3 + 7) {
        const uint32_t n = std::min(piece, frames - done);
        // Each piece expects the bytes left after the earlier pieces, capped at its own request.
        // Once the input is used up, got is 0.
        const uint32_t got = std::min<uint32_t>(n * frame_bytes(), static_cast<uint32_t>(raw.size()) - offset);
        const bytes_t bytes(raw.begin() + offset, raw.begin() + offset + got);
        // Each piece is converted on its own, so any state carried from one read to the next would
        // show up as a mismatch.
        const std::vector<float> expected = whole(bytes, got);

        std::vector<float> part(n + 1, untouched);
        ASSERT_EQ(reader->read_float(part.data(), n), static_cast<int>(got)) << "piece at frame " << done;
        const size_t delivered = std::min<size_t>(expected.size(), n);
        for (size_t i = 0; i < delivered; ++i)
            ASSERT_TRUE(same_bits(part[i], expected[i])) << "frame " << done + i;
        for (size_t i = delivered; i < part.size(); ++i)
            ASSERT_EQ(part[i], untouched) << "frame " << done + i;
        done += n;
        offset += got;
    }
}

TEST_P(BulkRead, Int16InOneCallMatchesTheWholeConversion)
{
    const auto& [c, source] = GetParam();
    const bytes_t raw = data();
    opened_wav reader = open(source, raw);
    const uint32_t frames = reader->get_frames() + c.extra_frames;
    const uint32_t requested = frames * frame_bytes();
    const uint32_t got = std::min<uint32_t>(requested, static_cast<uint32_t>(raw.size()));

    std::vector<short> words(frames + 1, 0x5A5A);
    EXPECT_EQ(reader->read_int16(words.data(), frames), static_cast<int>(got));
    // Mono 16-bit is compared with the raw bytes. Every other layout is compared with the float
    // conversion, scaled by 32767, truncated and cut to 16 bits.
    if (c.channels == 1 && c.bits == 16) {
        // Read as they lie.
        ASSERT_EQ(std::memcmp(words.data(), raw.data(), got), 0);
        // The word at got / 2 is the first one after those that arrived.
        EXPECT_EQ(words[got / 2], 0x5A5A);
        return;
    }
    const std::vector<float> expected = whole(raw, got);
    const size_t delivered = std::min<size_t>(expected.size(), frames);
    for (size_t i = 0; i < delivered; ++i) {
        const double scaled = static_cast<double>(expected[i]) * 32767.0;
        // Guards the cast below, since converting a float outside the int32 range is undefined
        // behaviour in C++.
        ASSERT_LT(std::fabs(scaled), 2147483647.0) << i;
        const short want = static_cast<short>(static_cast<uint16_t>(static_cast<int32_t>(scaled)));
        ASSERT_EQ(words[i], want) << i;
    }
    for (size_t i = delivered; i < words.size(); ++i)
        ASSERT_EQ(words[i], 0x5A5A) << i;
}

INSTANTIATE_TEST_SUITE_P(Reads, BulkRead, ::testing::Combine(::testing::ValuesIn(bulk_cases), both_sources),
                         case_and_source_name<bulk_case>);

// ---------------------------------------------------------------------------
// channel_weights

std::vector<float> weights_of(int channels, int channel, size_t room)
{
    // Only channels is set on the record. channel_weights writes into the given buffer, which is
    // prefilled with untouched so that unwritten entries can be seen.
    audio_file_impl record;
    record.channels = channels;
    std::vector<float> weights(room, untouched);
    channel_weights(record, channel, weights.data());
    return weights;
}

TEST(ChannelWeights, SelectedChannelOfFour)
{
    // With four channels and channel 2 selected, index 2 holds a one, the other three indices hold
    // zeros, and nothing is written past the channel count.
    const std::vector<float> w = weights_of(4, 2, 130);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 1.0f);
    EXPECT_EQ(w[3], 0.0f);
    for (size_t i = 4; i < w.size(); ++i)
        ASSERT_EQ(w[i], untouched) << i;
}

TEST(ChannelWeights, EqualMixOfThree)
{
    const std::vector<float> w = weights_of(3, -1, 130);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w[i], 1.0f / 3.0f);
        // 1/3 rounded to float, written out in full so the exact value is pinned down.
        EXPECT_EQ(w[i], 0.333333343267440796f);
    }
    EXPECT_EQ(w[3], untouched);
}

TEST(ChannelWeights, MatchTheConversionWeights)
{
    // A block in which frame k holds 32768 in channel k alone shows each
    // weight of the conversion as a sample.
    for (int channels = 1; channels <= 6; ++channels) {
        for (int channel = -1; channel < channels; ++channel) {
            // -32768 scales to exactly -1.0, so negating output sample k gives weight k.
            std::vector<int16_t> values(channels * channels, 0);
            for (int k = 0; k < channels; ++k)
                values[k * channels + k] = -32768;
            const bytes_t raw = pcm16_bytes(values);
            const std::vector<float> out = convert_to_float(
                {raw.data(), static_cast<uint32_t>(raw.size()), channels, 8000, 0, channel});
            const std::vector<float> w = weights_of(channels, channel, 128);
            ASSERT_EQ(out.size(), static_cast<size_t>(channels));
            for (int k = 0; k < channels; ++k)
                ASSERT_EQ(-out[k], w[k]) << channels << " channels, channel " << channel << ", weight " << k;
        }
    }
}

TEST(ChannelWeights, AtMost128Entries)
{
    // With 200 channels mixed, only the first 128 weights, each 1/200, are written.
    const std::vector<float> mix = weights_of(200, -1, 200);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(mix[i], 1.0f / 200.0f);
    for (size_t i = 128; i < 200; ++i)
        ASSERT_EQ(mix[i], untouched);

    const std::vector<float> last = weights_of(200, 127, 200);
    EXPECT_EQ(last[127], 1.0f);
    EXPECT_EQ(last[126], 0.0f);
    EXPECT_EQ(last[128], untouched);

    // A channel beyond the entries has no place: only the 128 zeros are written.
    const std::vector<float> beyond = weights_of(200, 150, 200);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(beyond[i], 0.0f);
    for (size_t i = 128; i < 200; ++i)
        ASSERT_EQ(beyond[i], untouched) << i;
}

TEST(ChannelWeights, ChannelOutsideTheRecordsChannels)
{
    // Channel 5 of 3: zeros are written for the three channels and a one at index 5, while index 3
    // is left alone.
    const std::vector<float> w = weights_of(3, 5, 8);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(w[3], untouched);
    EXPECT_EQ(w[5], 1.0f);

    // -2 is not the mix index, so only the three zeros are written, with no one anywhere.
    const std::vector<float> below = weights_of(3, -2, 8);
    EXPECT_EQ(below[0], 0.0f);
    EXPECT_EQ(below[2], 0.0f);
    EXPECT_EQ(below[3], untouched);
}

} // namespace
