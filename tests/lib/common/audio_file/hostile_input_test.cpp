// Inputs that are cut short, lie about their sizes or describe impossible
// formats. Each block lives in a heap array of exactly its size, so that under
// AddressSanitizer any read past the block fails the test.

#include "audio_data.h"
#include "audio_file.h"
#include "audiofile_error.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// A copy of the first n bytes in an array of exactly n bytes.
std::unique_ptr<uint8_t[]> exact_copy(const bytes_t& bytes, size_t n)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    return copy;
}

// Everything the library does with a recording, on a block it must not read past.
struct outcome {
    long long error = -1; // audiofile_error code, -1 for none
    uint32_t frames = 0;
    uint32_t samples = 0;
};

outcome read_all(const uint8_t* data, uint32_t size)
{
    outcome result;
    try {
        audio_file file(data, size);
        result.frames = file.get_frames();
        audio_data store;
        if (store.load(file, 0) == 0) {
            result.samples = store.get_sample_count();
            (void)store.mean_square(0, store.get_sample_count());
        }
        audio_file again(data, size);
        std::vector<short> words(again.get_frames() + 1);
        again.read_int16(words.data(), again.get_frames());
    } catch (const audiofile_error& error) {
        result.error = error.code();
    }
    return result;
}

struct truncation_case {
    const char* name;
    wav_layout layout;
    uint32_t header_bytes; // up to the first data byte
    uint32_t frame_bytes;
};

wav_layout layout_of(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t data_bytes)
{
    wav_layout layout;
    layout.format.tag = tag;
    layout.format.channels = channels;
    layout.format.bits = bits;
    layout.data = bytes_t(data_bytes);
    for (uint32_t i = 0; i < data_bytes; ++i)
        layout.data[i] = static_cast<uint8_t>(i * 37u + 11u);
    return layout;
}

std::vector<truncation_case> truncation_cases()
{
    std::vector<truncation_case> cases;
    cases.push_back({"Pcm16Mono", layout_of(1, 1, 16, 40), 44, 2});
    cases.push_back({"FloatStereo", layout_of(3, 2, 32, 48), 44, 8});
    cases.push_back({"Pcm24ThreeChannels", layout_of(1, 3, 24, 45), 44, 9});
    wav_layout extensible = layout_of(1, 2, 16, 40);
    extensible.format.extensible = true;
    cases.push_back({"ExtensiblePcm", extensible, 68, 4});
    wav_layout with_list = layout_of(6, 1, 8, 21);
    with_list.chunks_before_data.push_back(make_chunk("LIST", bytes_t(13, 'x')));
    cases.push_back({"AlawAfterOddList", with_list, 44 + 22, 1});
    wav_layout to_the_end = layout_of(7, 2, 8, 30);
    to_the_end.data_size_zero = true;
    cases.push_back({"MulawDataSizeZero", to_the_end, 44, 2});
    wav_layout claims_more = layout_of(1, 1, 32, 28);
    claims_more.data_size_extra = 0xFFFFFF00u;
    cases.push_back({"Pcm32ClaimsFourGiB", claims_more, 44, 4});
    return cases;
}

class Truncated : public ::testing::TestWithParam<truncation_case> {};

// Every prefix of a good file either fails for want of header bytes, with a
// read error, or opens with the whole frames that made it into the prefix.
TEST_P(Truncated, EveryPrefixOpensOrIsAReadError)
{
    const truncation_case& c = GetParam();
    const bytes_t wav = build_wav(c.layout);
    // The data size the header declares; 0 stands for "up to the end".
    const uint64_t declared = c.layout.data_size_zero ? UINT64_MAX
                                                      : uint64_t(c.layout.data.size()) + c.layout.data_size_extra;
    for (size_t n = 0; n <= wav.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const auto block = exact_copy(wav, n);
        const outcome result = read_all(block.get(), static_cast<uint32_t>(n));
        if (n < c.header_bytes) {
            EXPECT_EQ(result.error, 2);
            continue;
        }
        const uint64_t present = n - c.header_bytes;
        ASSERT_EQ(result.error, -1);
        EXPECT_EQ(result.frames, std::min(declared, present) / c.frame_bytes);
        EXPECT_EQ(result.samples, result.frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Truncated, ::testing::ValuesIn(truncation_cases()),
                         [](const ::testing::TestParamInfo<truncation_case>& info) { return info.param.name; });

} // namespace
