/*
 * Checks audio_data's float sample store and the integer views built from it: convert_to and the
 * lazy get_* getters, free_views, copy_from, the set_samples_int16 and set_samples_raw imports,
 * refresh_float_from_int16, has_float and is_pcm_extension. The views are built from the floats,
 * and nFormat records the view made last: 0 for 16-bit, 1 for uint8, 4 for int32 and 6 for the
 * floats themselves. Many tests pin down when a view is reused and when it is rebuilt, because a
 * reused 16-bit view is a snapshot that later float edits do not reach. Readers here stop at
 * nSamples.
 */
#include "audio_data.h"
#include "audio_file.h"
#include "sample_conversion.h"
#include "sample_helpers.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

std::vector<float> floats_of(const audio_data& store)
{
    return std::vector<float>(store.pSamplesFloat, store.pSamplesFloat + store.nSamples);
}

std::vector<short> int16_of(const audio_data& store)
{
    return std::vector<short>(store.pSamplesShort, store.pSamplesShort + store.nSamples);
}

// Reads n elements of a view as wide integers, whatever its element type.
std::vector<int64_t> view_values(const void* view, int format, size_t n)
{
    // Widening to int64 lets one expected table hold uint8 255, int16 −32768 and the int32
    // extremes. Any code other than 1 or 4 is read as 16-bit, which matches the codes convert_to
    // turns into the 16-bit view.
    std::vector<int64_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        if (format == 1)
            out[i] = static_cast<const uint8_t*>(view)[i];
        else if (format == 4)
            out[i] = static_cast<const int32_t*>(view)[i];
        else
            out[i] = static_cast<const short*>(view)[i];
    }
    return out;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr int64_t int32_min = std::numeric_limits<int32_t>::min();
constexpr int64_t int32_max = std::numeric_limits<int32_t>::max();

struct view_case {
    const char* name;
    int code;
    std::vector<float> samples;
    int format; // the view built and the nFormat left
    std::vector<int64_t> expected;
};

class ConvertTo : public ::testing::TestWithParam<view_case> {};

TEST_P(ConvertTo, BuildsTheViewOfTheCode)
{
    const view_case& c = GetParam();
    audio_data store;
    put_floats(store, c.samples);

    // convert_to returns the view it built and records its code in nFormat; the checks tie the
    // returned pointer to the matching field.
    void* view = store.convert_to(c.code);

    ASSERT_NE(view, nullptr);
    EXPECT_EQ(store.nFormat, c.format);
    if (c.format == 1)
        EXPECT_EQ(view, store.pSamplesByte);
    else if (c.format == 4)
        EXPECT_EQ(view, store.pSamplesInt);
    else
        EXPECT_EQ(view, store.pSamplesShort);
    EXPECT_EQ(view_values(view, c.format, c.samples.size()), c.expected);
}

// 32767 / 32768 converts back to exactly 32767, and 0.3 gives 9830 because 0.3 × 32768 = 9830.4 is
// truncated.
const std::vector<float> int16_inputs = {-1.0f, -0.5f, 0.3f, 32767.0f / 32768.0f, 1.0f, -1.5f};
const std::vector<int64_t> int16_outputs = {-32768, -16384, 9830, 32767, -32768, 16384};

// In the uint8 view 0.25 gives 31 and 1.0 gives 127, while 2.1 wraps to 10. Codes 2, 3, 5, −1 and
// 7 all fall back to the 16-bit view with nFormat 0. In the int32 view 0.5 gives 2^30 =
// 1073741824, and 2.0 and +inf give INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Views, ConvertTo,
    ::testing::Values(
        // Only the positive half shows; no offset of 128.
        view_case{"Uint8", 1, {-1.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f}, 1, {0, 0, 0, 31, 63, 127}},
        view_case{"Uint8Wraps", 1, {2.0f, 2.1f}, 1, {254, 10}},
        view_case{"Uint8NanAndInfinities", 1, {nan, inf, -inf}, 1, {0, 255, 0}},
        // +1.0 gives 32768, whose low 16 bits read as -32768; -1.5 wraps too.
        view_case{"Int16", 0, int16_inputs, 0, int16_outputs},
        view_case{"Int16NanAndInfinities", 0, {nan, inf, -inf}, 0, {0, -1, 0}},
        view_case{"Int16FromAlaw", 2, int16_inputs, 0, int16_outputs},
        view_case{"Int16FromMulaw", 3, int16_inputs, 0, int16_outputs},
        view_case{"Int16FromInt24", 5, int16_inputs, 0, int16_outputs},
        view_case{"Int16FromUnsupported", -1, int16_inputs, 0, int16_outputs},
        view_case{"Int16FromUnknownCode", 7, int16_inputs, 0, int16_outputs},
        // The 32-bit view saturates instead of wrapping.
        view_case{"Int32",
                  4,
                  {-1.0f, 1.0f, 0.5f, -0.5f, 2.0f, -3.0f, nan, inf, -inf},
                  4,
                  {int32_min, int32_max, 1073741824, -1073741824, int32_max, int32_min, 0, int32_max, int32_min}}),
    [](const ::testing::TestParamInfo<view_case>& info) { return info.param.name; });

TEST(ConvertTo, Int32ViewReturnsDecodedInt32Samples)
{
    // Values whose float decoding is exact come back unchanged; INT32_MAX
    // decodes to 1.0 and comes back through saturation.
    const std::vector<int32_t> values = {0, 256, -256, 0x12345600, -0x12345600, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()};
    const std::vector<uint8_t> bytes = pcm32_bytes(values);
    raw_block block{bytes.data(), static_cast<uint32_t>(bytes.size()), 1, 8000, 4, -1};
    audio_data store;
    put_floats(store, convert_to_float(block));
    ASSERT_EQ(store.nSamples, 7);

    // The view is built from floats decoded from 32-bit PCM bytes, so the check covers decoding
    // and the int32 conversion together.
    const int32_t* view = store.get_int32();

    EXPECT_EQ(std::vector<int32_t>(view, view + 7), values);
}

TEST(ConvertTo, Int16ViewIsReusedOnlyWhileCurrent)
{
    audio_data store;
    put_floats(store, {0.5f, -0.25f});
    // The view of {0.5, −0.25} is {16384, −8192}.
    short* first = static_cast<short*>(store.convert_to(0));
    store.pSamplesFloat[0] = 0.25f;

    // While nFormat is still 0, convert_to(0) hands back the same array without rereading the
    // edited float.
    EXPECT_EQ(store.convert_to(0), first);
    EXPECT_EQ(first[0], 16384); // still the first snapshot

    // Making the uint8 view current is what forces the next convert_to(0) to rebuild from the
    // current floats: 0.25 gives 8192.
    store.convert_to(1);
    short* rebuilt = static_cast<short*>(store.convert_to(0));
    EXPECT_EQ(store.nFormat, 0);
    EXPECT_EQ(rebuilt[0], 8192);
    EXPECT_EQ(rebuilt[1], -8192);
}

TEST(ConvertTo, Uint8AndInt32ViewsAreRebuiltEveryCall)
{
    audio_data store;
    put_floats(store, {0.5f});
    store.convert_to(1);
    store.convert_to(4);
    // Edited after both views exist; the next calls still reflect 1.0, so these two views are
    // never reused as snapshots.
    store.pSamplesFloat[0] = 1.0f;

    EXPECT_EQ(static_cast<uint8_t*>(store.convert_to(1))[0], 127);
    EXPECT_EQ(static_cast<int32_t*>(store.convert_to(4))[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.nFormat, 4);
}

TEST(ConvertTo, FloatCodeReturnsTheSamplesThemselves)
{
    audio_data store;
    put_floats(store, {0.5f});
    store.convert_to(0);

    // No copy is made: the float code returns the sample array itself.
    EXPECT_EQ(store.convert_to(6), store.pSamplesFloat);
    EXPECT_EQ(store.nFormat, 6);
}

TEST(ConvertTo, FloatCodeWithoutSamplesCreatesNothing)
{
    audio_data by_code;
    by_code.nFormat = 0;
    // With no samples the call returns null, yet nFormat still becomes 6.
    EXPECT_EQ(by_code.convert_to(6), nullptr);
    EXPECT_EQ(by_code.nFormat, 6);

    audio_data by_getter;
    by_getter.nFormat = 1;
    // get_float on a store without samples behaves like convert_to(6): it returns null and sets
    // nFormat 6.
    EXPECT_EQ(by_getter.get_float(), nullptr);
    EXPECT_EQ(by_getter.nFormat, 6);
    EXPECT_EQ(by_getter.pSamplesFloat, nullptr);
}

TEST(ConvertTo, ViewOfAStoreWithoutFloatSamplesHoldsZeros)
{
    // A count set by hand without samples: the view still has nSamples
    // elements, so the trims can walk it.
    audio_data store;
    store.nSamples = 3;

    const short* view = store.get_int16();

    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::vector<short>(view, view + 3), std::vector<short>(3, 0));
    // The uint8 view follows the same rule and holds three zeros.
    EXPECT_EQ(std::vector<uint8_t>(store.get_uint8(), store.get_uint8() + 3), std::vector<uint8_t>(3, 0));
}

TEST(LazyGetters, PresentViewIsReturnedAsIs)
{
    audio_data store;
    put_floats(store, {0.5f});
    uint8_t* bytes = store.get_uint8();
    int32_t* ints = store.get_int32();
    short* shorts = store.get_int16();
    // The 16-bit view was built last, so nFormat is 0.
    ASSERT_EQ(store.nFormat, 0);
    // Changing the float after the views exist shows the getters return the old arrays, not
    // rebuilt ones.
    store.pSamplesFloat[0] = -0.5f;

    EXPECT_EQ(store.get_uint8(), bytes);
    EXPECT_EQ(store.get_int32(), ints);
    EXPECT_EQ(store.nFormat, 0); // not changed by a getter that finds its view
    EXPECT_EQ(store.get_int16(), shorts);
    EXPECT_EQ(shorts[0], 16384);
    // With floats present, get_float leaves nFormat at 0, unlike the empty store in
    // FloatCodeWithoutSamplesCreatesNothing.
    EXPECT_EQ(store.get_float(), store.pSamplesFloat);
    EXPECT_EQ(store.nFormat, 0);
}

TEST(LazyGetters, EmptyStoreGetsAPresentEmptyView)
{
    audio_data store;
    // Even with no samples, get_int16 returns a non-null array.
    const short* empty = store.get_int16();
    ASSERT_NE(empty, nullptr);
    store.convert_to(6);
    EXPECT_EQ(store.get_int16(), empty); // present, so not built again

    // Loading releases the views made from the old samples, so the getter
    // builds one from the loaded samples.
    const std::vector<uint8_t> wav = wav_pcm16({16384, -8192}, 8000);
    audio_file file(wav.data(), static_cast<uint32_t>(wav.size()));
    // load returns 0 on success here, and the two 16-bit values come back exactly.
    ASSERT_EQ(store.load(file, 0), 0);
    ASSERT_EQ(store.nSamples, 2);
    const short* loaded = store.get_int16();
    EXPECT_EQ(loaded[0], 16384);
    EXPECT_EQ(loaded[1], -8192);
}

TEST(FreeViews, ReleasesViewsOnly)
{
    audio_data store;
    put_floats(store, {0.5f});
    store.get_int32();
    store.get_int16();
    store.get_uint8();
    // Built in the order int32, int16, uint8, so the last one sets nFormat to 1.
    ASSERT_EQ(store.nFormat, 1);
    float* samples = store.pSamplesFloat;

    // free_views leaves the float array and nFormat alone, as checked below.
    store.free_views();

    EXPECT_EQ(store.pSamplesByte, nullptr);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
    EXPECT_EQ(store.pSamplesFloat, samples);
    EXPECT_EQ(store.nFormat, 1);

    // Rebuilt from the current samples whatever nFormat says.
    store.pSamplesFloat[0] = 0.25f;
    EXPECT_EQ(store.get_int16()[0], 8192);
}

TEST(ConstAccessors, ReturnPresentArrays)
{
    audio_data store;
    put_floats(store, {0.5f});
    store.get_int16();
    // A const reference selects the const accessors, which return existing arrays without building
    // anything.
    const audio_data& view = store;

    EXPECT_EQ(view.get_int16(), store.pSamplesShort);
    EXPECT_EQ(view.get_float(), store.pSamplesFloat);
}

TEST(ConstAccessorsDeathTest, AssertOnAbsentArrays)
{
    const audio_data store;
    // The const accessors assert instead of building, so a const store must already hold the
    // array; the patterns escape regex characters in the assertion message.
    EXPECT_DEATH((void)store.get_int16(),
                 "const short int\\* audio_data::get_int16\\(\\) const: Assertion `pSamplesShort != nullptr' failed");
    EXPECT_DEATH((void)store.get_float(),
                 "const float\\* audio_data::get_float\\(\\) const: Assertion `pSamplesFloat != nullptr' failed");
}

TEST(CopyFrom, DeepCopiesFieldsSamplesAndInt16View)
{
    audio_data source;
    put_floats(source, {0.5f, -0.25f, 1.0f});
    source.get_int16();
    source.get_uint8();
    source.get_int32();
    // Rebuilding the uint8 view last leaves nFormat 1 to be copied.
    source.convert_to(1);
    source.nChannels = 2;
    source.nSampleRate = 22050;
    source.nBitsPerSample = 24;
    source.frameParams = frame_params_from_rate(22050);
    source.nReserved0 = 10;
    source.nReserved1 = 11;
    source.nReserved2 = 12;

    audio_data copy;
    put_floats(copy, {9.0f});
    copy.get_int32();
    // The copy already has an int32 view; after copy_from it has none, because only the floats and
    // the 16-bit view are copied.
    copy.copy_from(source);

    EXPECT_EQ(copy.nSamples, 3);
    EXPECT_EQ(copy.nChannels, 2);
    EXPECT_EQ(copy.nSampleRate, 22050);
    EXPECT_EQ(copy.nBitsPerSample, 24);
    // frame_params_from_rate(22050) gives order 15 and twice 65536, and copy_from carries these
    // fields over.
    EXPECT_EQ(copy.frameParams.order, 15);
    EXPECT_EQ(copy.frameParams.twice, 65536);
    EXPECT_EQ(copy.nFormat, 1);
    EXPECT_EQ(copy.nReserved0, 10);
    EXPECT_EQ(copy.nReserved1, 11);
    EXPECT_EQ(copy.nReserved2, 12);
    EXPECT_EQ(copy.pSamplesByte, nullptr);
    EXPECT_EQ(copy.pSamplesInt, nullptr);
    ASSERT_NE(copy.pSamplesFloat, source.pSamplesFloat);
    ASSERT_NE(copy.pSamplesShort, source.pSamplesShort);
    EXPECT_EQ(floats_of(copy), floats_of(source));
    EXPECT_EQ(int16_of(copy), int16_of(source));

    // Writing through the copy's arrays must not reach the source, which shows both arrays were
    // duplicated.
    copy.pSamplesFloat[0] = 0.0f;
    copy.pSamplesShort[0] = 0;
    EXPECT_EQ(source.pSamplesFloat[0], 0.5f);
    EXPECT_EQ(source.pSamplesShort[0], 16384);
}

TEST(CopyFrom, SourceWithoutInt16ViewGivesCopyWithoutOne)
{
    audio_data source;
    put_floats(source, {0.5f});
    audio_data copy;
    put_floats(copy, {0.25f});
    copy.get_int16();

    // The copy's own 16-bit view is dropped to match the source, and nFormat comes across as 6.
    copy.copy_from(source);

    EXPECT_EQ(copy.pSamplesShort, nullptr);
    EXPECT_EQ(copy.nFormat, 6);
    EXPECT_EQ(floats_of(copy), std::vector<float>{0.5f});
}

TEST(CopyFrom, ItselfKeepsEverything)
{
    audio_data store;
    put_floats(store, {0.5f, -0.5f});
    short* view = store.get_int16();
    float* samples = store.pSamplesFloat;

    // Copying a store onto itself keeps the same arrays and values.
    store.copy_from(store);

    EXPECT_EQ(store.pSamplesFloat, samples);
    EXPECT_EQ(store.pSamplesShort, view);
    EXPECT_EQ(store.nSamples, 2);
    EXPECT_EQ(store.nFormat, 0);
    EXPECT_EQ(floats_of(store), (std::vector<float>{0.5f, -0.5f}));
}

TEST(SetSamplesInt16, ImportsAsMono8000Hz)
{
    const short values[] = {-32768, 0, 16384, 32767};
    audio_data store;
    put_floats(store, {1.0f});
    store.get_int16();
    // Views and nFormat 1 exist beforehand so the test can show the import clears them.
    store.convert_to(1);

    store.set_samples_int16(values, 4);

    // Each value is divided by 32768: −32768 gives −1.0 and 32767 gives 0.999969482421875.
    EXPECT_EQ(floats_of(store), (std::vector<float>{-1.0f, 0.0f, 0.5f, 0.999969482421875f}));
    EXPECT_EQ(store.nSamples, 4);
    EXPECT_EQ(store.nChannels, 1);
    EXPECT_EQ(store.nSampleRate, 8000);
    EXPECT_EQ(store.nBitsPerSample, 16);
    // Frame parameters for 8000 Hz: order 13, size 2^13 = 8192, with half and twice alongside.
    EXPECT_EQ(store.frameParams.order, 13);
    EXPECT_EQ(store.frameParams.size, 8192);
    EXPECT_EQ(store.frameParams.half, 4096);
    EXPECT_EQ(store.frameParams.twice, 16384);
    EXPECT_EQ(store.nFormat, 6);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesByte, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
}

TEST(SetSamplesInt16, NothingToImportLeavesTheStoreEmpty)
{
    const short values[] = {1};
    const struct {
        const short* samples;
        uint32_t count;
    } cases[] = {{nullptr, 1}, {values, 0}};
    for (const auto& c : cases) {
        audio_data store;
        put_floats(store, {0.5f});
        store.nChannels = 2;
        store.nSampleRate = 44100;
        store.nBitsPerSample = 16;
        store.get_int16();

        // A null pointer or a zero count empties the store instead of leaving the old samples.
        store.set_samples_int16(c.samples, c.count);

        EXPECT_EQ(store.nSamples, 0);
        EXPECT_EQ(store.nChannels, 0);
        EXPECT_EQ(store.nSampleRate, 0);
        EXPECT_EQ(store.nBitsPerSample, 0);
        EXPECT_EQ(store.nFormat, 6);
        EXPECT_EQ(store.pSamplesFloat, nullptr);
        EXPECT_EQ(store.pSamplesShort, nullptr);
    }
}

// The sample count is signed 32-bit. Both imports refuse a larger count with an
// error of its own before they read a value.
TEST(Imports, CountsBeyondTheSignedRangeRaiseSampleCountError)
{
    const short value = 1;
    audio_data store;
    put_floats(store, {0.5f});
    store.nChannels = 1;
    EXPECT_THROW(store.set_samples_raw(&value, 0x80000000u), sample_count_error);
    EXPECT_EQ(store.nSamples, 1) << "a refused raw import changes nothing";
    EXPECT_EQ(store.pSamplesFloat[0], 0.5f);
    // 0x80000000 is 2^31, the first count past the signed 32-bit maximum.
    EXPECT_THROW(store.set_samples_int16(&value, 0x80000000u), sample_count_error);
    EXPECT_THROW(store.set_samples_int16(&value, 0xFFFFFFFFu), sample_count_error);
}

TEST(Imports, RawImportTooLargeToAllocateIsAnAllocationFailure)
{
    // 600 million floats are 2.4 GB: no 32-bit process can allocate them, so
    // the import fails before it reads a value. A 64-bit one might succeed.
    if (sizeof(void*) >= 8)
        GTEST_SKIP() << "only a 32-bit process fails this allocation without using the memory";
    const short value = 1;
    audio_data store;
    put_floats(store, {0.5f});
    store.nChannels = 1;
    try {
        store.set_samples_raw(&value, 600000000u);
        ADD_FAILURE() << "imported 600 million samples";
    } catch (const sample_count_error&) {
        ADD_FAILURE() << "the count fits; the allocation is what fails";
    } catch (const std::bad_alloc&) {
    }
    // After the failed allocation the store still holds its old sample.
    EXPECT_EQ(store.nSamples, 1);
    EXPECT_EQ(store.pSamplesFloat[0], 0.5f);
}

TEST(SetSamplesRaw, MixesStereoFrames)
{
    const std::vector<uint8_t> bytes = pcm16_bytes({1000, 3000, -2000, 0});
    audio_data store;
    store.nChannels = 2;
    store.nSampleRate = 16000;
    store.nBitsPerSample = 16;
    store.nFormat = 0;

    // The count 4 covers values across both channels, which gives 2 frames.
    EXPECT_EQ(store.set_samples_raw(bytes.data(), 4), 0);

    // Each frame becomes one float, the mean of its channels divided by 32768: (1000 + 3000) / 2 =
    // 2000 gives 0.06103515625, and (−2000 + 0) / 2 = −1000 gives −0.030517578125.
    EXPECT_EQ(floats_of(store), (std::vector<float>{0.06103515625f, -0.030517578125f}));
    EXPECT_EQ(store.nSamples, 2);
    EXPECT_EQ(store.nChannels, 2);
    EXPECT_EQ(store.nSampleRate, 16000);
    EXPECT_EQ(store.nBitsPerSample, 16);
    EXPECT_EQ(store.nFormat, 0);
    EXPECT_EQ(store.nReserved1, 0);
    // Frame parameters for 16000 Hz: order 14 and size 16384.
    EXPECT_EQ(store.frameParams.order, 14);
    EXPECT_EQ(store.frameParams.size, 16384);
    EXPECT_EQ(store.frameParams.half, 8192);
    EXPECT_EQ(store.frameParams.twice, 32768);
}

TEST(SetSamplesRaw, MonoValuesAreExactAndViewsStay)
{
    const std::vector<int16_t> values = {-32768, -1, 0, 1, 12345, 32767};
    const std::vector<uint8_t> bytes = pcm16_bytes(values);
    audio_data store;
    put_floats(store, std::vector<float>(6, 0.5f));
    store.nChannels = 1;
    short* view = store.get_int16();
    uint8_t* bytes_view = store.get_uint8();

    EXPECT_EQ(store.set_samples_raw(bytes.data(), static_cast<uint32_t>(values.size())), 0);

    ASSERT_EQ(store.nSamples, 6);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.pSamplesFloat[i], static_cast<float>(values[i]) / 32768.0f) << i;
    // The new count, 6, is no larger than the views, so they are kept and still show the earlier
    // 0.5 snapshot; nFormat stays at 1 from get_uint8.
    EXPECT_EQ(store.pSamplesShort, view);
    EXPECT_EQ(store.pSamplesByte, bytes_view);
    EXPECT_EQ(view[0], 16384); // still the earlier snapshot
    EXPECT_EQ(store.nFormat, 1);
}

TEST(SetSamplesRaw, MoreSamplesThanTheViewsHoldReleasesThem)
{
    // A view shorter than the new count would be read past its end.
    const std::vector<uint8_t> bytes = pcm16_bytes({1000, 2000, 3000});
    audio_data store;
    put_floats(store, {0.5f, 0.25f});
    store.nChannels = 1;
    store.get_int16();
    store.get_int32();

    EXPECT_EQ(store.set_samples_raw(bytes.data(), 3), 0);

    EXPECT_EQ(store.nSamples, 3);
    EXPECT_EQ(store.pSamplesShort, nullptr);
    EXPECT_EQ(store.pSamplesInt, nullptr);
    // The rebuilt view reflects the new floats: 3000 / 32768 converts back to 3000.
    EXPECT_EQ(store.get_int16()[2], 3000);
}

TEST(SetSamplesRaw, RejectedImportChangesNothing)
{
    const std::vector<uint8_t> bytes = pcm16_bytes({1000, 2000});
    const struct {
        const char* name;
        const void* data;
        uint32_t count;
        int32_t channels;
    } cases[] = {
        {"null data", nullptr, 2, 1},
        {"no values", bytes.data(), 0, 1},
        // No channel to split the bytes into frames.
        {"no channels", bytes.data(), 2, 0},
        {"negative channels", bytes.data(), 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio_data store;
        put_floats(store, {0.5f, 0.25f, 0.125f});
        store.nChannels = c.channels;
        store.nSampleRate = 16000;
        float* samples = store.pSamplesFloat;

        // Every rejected case returns −3 before touching the samples.
        EXPECT_EQ(store.set_samples_raw(c.data, c.count), -3);

        EXPECT_EQ(store.pSamplesFloat, samples);
        EXPECT_EQ(floats_of(store), (std::vector<float>{0.5f, 0.25f, 0.125f}));
        EXPECT_EQ(store.nSamples, 3);
        EXPECT_EQ(store.nChannels, c.channels);
        // These keep −1, rather than being set as in MixesStereoFrames, so a rejected import
        // writes nothing.
        EXPECT_EQ(store.nReserved1, -1);
        EXPECT_EQ(store.frameParams.order, -1);
    }
}

TEST(RefreshFloatFromInt16, WritesTheViewBack)
{
    audio_data store;
    put_floats(store, {0.3f, -1.0f, 0.5f});
    store.get_int16();
    short* view = store.pSamplesShort;

    EXPECT_TRUE(store.refresh_float_from_int16());

    // 0.3 became 9830 in the view, and 9830 / 32768 = 0.29998779296875 is written back; the other
    // two values are exact.
    EXPECT_EQ(floats_of(store), (std::vector<float>{0.29998779296875f, -1.0f, 0.5f}));
    EXPECT_EQ(store.pSamplesShort, view);
    EXPECT_EQ(store.nFormat, 0);
}

TEST(RefreshFloatFromInt16, NeedsSamplesAndView)
{
    audio_data without_view;
    put_floats(without_view, {0.3f});
    // Without a 16-bit view the call returns false and leaves the float untouched.
    EXPECT_FALSE(without_view.refresh_float_from_int16());
    EXPECT_EQ(without_view.pSamplesFloat[0], 0.3f);

    audio_data without_samples;
    without_samples.get_int16();
    EXPECT_FALSE(without_samples.refresh_float_from_int16());
    EXPECT_EQ(without_samples.pSamplesFloat, nullptr);

    audio_data emptied;
    put_floats(emptied, {0.3f});
    emptied.get_int16();
    // Even with both arrays present, a zero count makes the call return false.
    emptied.nSamples = 0;
    EXPECT_FALSE(emptied.refresh_float_from_int16());
    EXPECT_EQ(emptied.pSamplesFloat[0], 0.3f);
}

TEST(HasFloat, FollowsThePointerNotTheCount)
{
    audio_data store;
    EXPECT_FALSE(store.has_float());
    store.nSamples = 5;
    EXPECT_FALSE(store.has_float());
    // put_floats with an empty vector still leaves a non-null array, and that pointer alone makes
    // has_float true.
    put_floats(store, {});
    EXPECT_TRUE(store.has_float());
}

TEST(IsPcmExtension, ExactlyDotPcmInOneCase)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{".pcm", true}, {".PCM", true}, {".Pcm", false}, {".pcM", false}, {"pcm", false},
                 {"x.pcm", false}, {".pcm ", false}, {".pc", false}, {"", false}, {nullptr, false}};
    const audio_data store;
    for (const auto& c : cases)
        EXPECT_EQ(store.is_pcm_extension(c.text), c.expected) << (c.text ? c.text : "(null)");
}

} // namespace
