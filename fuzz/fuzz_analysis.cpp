// libFuzzer target: arbitrary bytes through the reader's memory constructor,
// the sample store and every analysis stage, the way the tool drives them,
// plus the reader's channel selection, 16-bit reads and skipped loads.

#include "audio_data.h"
#include "audio_file.h"
#include "audiofile_error.h"
#include "chart.h"
#include "levels.h"
#include "options.h"
#include "runs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <vector>

namespace {

// Swallows all output but lets every formatting step run, unlike a stream
// without a buffer, which fails before formatting anything.
class discard_buf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Little-endian value of up to four input bytes starting at `at`, wrapping
// around the input; 0 for an empty input.
uint32_t input_word(const uint8_t* data, size_t size, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && size > 0; ++i)
        value |= uint32_t(data[(at + i) % size]) << (8 * i);
    return value;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The tool's own road from a loaded store to the result line.
void analyse(const audio_data& store, float silence_prefix, std::ostream& out)
{
    // Below 10 Hz a window holds no sample: the tool refuses such a store.
    const uint32_t window_size = window_size_for(store.get_sample_rate());
    if (store.get_sample_count() > 0 && window_size == 0)
        return;

    const window_levels levels = measure_levels(store, true, out);
    if (window_size > 0)
        check(levels.rms_levels.size() == (store.get_sample_count() + window_size - 1) / window_size);
    for (int level : levels.rms_levels)
        check(level >= 0);

    const size_t windows = levels.rms_levels.size();
    const int widths[] = {-1, 0, 1, 80, static_cast<int>(windows % 1000) + 2, static_cast<int>(windows * 3 % 512)};
    for (int width : widths) {
        const std::vector<std::optional<float>> bars = chart_columns(levels.rms_levels, width);
        check(bars.size() == static_cast<size_t>(width > 0 ? width : 0));
        for (const std::optional<float>& bar : bars)
            check(!bar || !std::isnan(*bar));
        print_chart(levels.rms_levels, width, out);
    }

    speech_search search;
    search.silence_prefix = silence_prefix;
    search.audio_duration = levels.audio_duration;
    search.verbose = true;
    report_speech(levels.rms_levels, levels.silence_level, search, program_version, out);
    search.verbose = false;
    search.silence_prefix = 15.0f;
    report_speech(levels.rms_levels, levels.silence_level, search, program_version, out);
}

// Channel selection and 16-bit reads on a reader of its own: a pass over a
// few frames, then the rest into an array of exactly the frame count.
void read_int16_frames(const uint8_t* data, uint32_t size, uint32_t selector)
{
    try {
        audio_file file(data, size);
        const int32_t channels = file.get_channels();
        // Mostly valid selections, now and then one the reader must refuse.
        const int channel = static_cast<int>(selector % (static_cast<uint32_t>(channels) + 3)) - 1;
        try {
            file.select_channel(channel);
        } catch (const std::runtime_error&) {
            check(channel < -1 || channel >= channels);
        }
        const uint32_t frames = file.get_frames();
        check(frames <= size);
        const uint32_t skip = frames == 0 ? 0 : (selector >> 8) % (frames + 1);
        check(file.read_int16(nullptr, skip) >= 0);
        std::vector<short> samples(frames - skip + 1, 0);
        file.read_int16(samples.data(), frames - skip);
    } catch (const audiofile_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // load writes its error messages to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    discard_buf sink;
    std::ostream out(&sink);

    // The last bytes steer the extras: a silence prefix of any bit pattern
    // (NaN, infinities, negatives), a channel and a skip.
    const uint32_t prefix_bits = input_word(data, size, size >= 4 ? size - 4 : 0);
    float silence_prefix;
    std::memcpy(&silence_prefix, &prefix_bits, sizeof silence_prefix);
    const uint32_t selector = input_word(data, size, size >= 8 ? size - 8 : 0);

    // As the tool runs: open, load everything, analyse.
    try {
        audio_file file(data, length);
        audio_data store;
        if (store.load(file, 0) == 0) {
            check(store.get_sample_count() == file.get_frames());
            analyse(store, silence_prefix, out);
        }
    } catch (const audiofile_error&) {
        return 0; // a header the reader refuses; the other readers would too
    }

    // A load that passes over a leading part, with a selected channel.
    try {
        audio_file file(data, length);
        if (file.get_channels() > 0)
            file.select_channel(static_cast<int>(selector % static_cast<uint32_t>(file.get_channels())));
        audio_data store;
        const int skip_ms = static_cast<int>(prefix_bits % 100000u) - 1000;
        if (store.load(file, skip_ms) == 0)
            analyse(store, 15.0f, out);
    } catch (const audiofile_error&) {
    }

    read_int16_frames(data, length, selector);
    return 0;
}
