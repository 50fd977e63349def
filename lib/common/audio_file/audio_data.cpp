#include "audio_data.h"

#include "audio_file.h"
#include "audiofile_error.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace {

// Transparent huge pages cut the page faults of filling a large array several
// fold; the kernel ignores the advice where it has none to give.
void advise_huge_pages(void* data, size_t bytes)
{
    constexpr uintptr_t huge = 2u * 1024 * 1024;
    if (bytes < 2 * huge)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
#ifdef MADV_HUGEPAGE
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace

void frame_params::set_order(int new_order)
{
    order = new_order;
    // Outside 1..29 a size does not fit the record: keep it unset instead of
    // shifting by a negative or too large amount.
    if (new_order < 1 || new_order > 29) {
        size = half = twice = -1;
        return;
    }
    half = int32_t(1) << (new_order - 1);
    size = half * 2;
    twice = size * 2;
}

frame_params frame_params_from_rate(int rate)
{
    uint32_t value = static_cast<uint32_t>(rate);
    int bit_length = 0;
    while (value != 0) {
        ++bit_length;
        value >>= 1;
    }
    frame_params params;
    params.order = std::clamp(bit_length, 7, 16);
    params.size = int32_t(1) << params.order;
    params.half = params.size / 2;
    params.twice = params.size * 2;
    return params;
}

void sample_count_error::check(uint32_t count)
{
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw sample_count_error();
}

const char* sample_count_error::what() const noexcept
{
    return "sample count above 2147483647";
}

audio_data::audio_data() = default;

audio_data::~audio_data()
{
    clear();
}

void audio_data::clear()
{
    free_views();
    delete[] pSamplesFloat;
    pSamplesFloat = nullptr;
    nFormat = 6;
    nSamples = 0;
    nChannels = 0;
    nSampleRate = 0;
    nBitsPerSample = 0;
}

int audio_data::load(audio_file& file, int skip_ms)
{
    try {
        uint32_t frames = file.get_frames();
        if (skip_ms > 0) {
            // Exact in 64 bits; a skip past the end leaves no frame.
            const int64_t skip = int64_t(skip_ms) * file.get_sample_rate() / 1000;
            const uint32_t skipped = skip <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(skip, frames));
            frames -= skipped;
            file.read_float(nullptr, skipped);
        }
        sample_count_error::check(frames);

        // Filled aside and installed only once complete: an allocation failure
        // in here leaves the store as it was, never a count without its array.
        std::unique_ptr<float[]> samples(new float[frames]);
        advise_huge_pages(samples.get(), size_t(frames) * sizeof(float));
        std::fill(samples.get(), samples.get() + frames, 0.0f);
        file.read_float(samples.get(), frames);

        // The old samples and every view made from them no longer match.
        free_views();
        delete[] pSamplesFloat;
        pSamplesFloat = samples.release();

        nSampleRate = file.get_sample_rate();
        nChannels = 1;
        nSamples = static_cast<int32_t>(frames);
        frameParams = frame_params_from_rate(file.get_sample_rate());
        return 0;
    } catch (const audiofile_error& error) {
        std::printf("%s", error.message().c_str());
        return static_cast<int>(error.code());
    }
}

float audio_data::mean_square(uint32_t from, uint32_t to) const
{
    const uint32_t count = static_cast<uint32_t>(nSamples);
    if (from >= to || from >= count)
        return 0.0f;
    const uint32_t last = std::min(to, count);
    const double inv = 1.0 / static_cast<double>(last - from);
    double acc = 0.0;
    for (uint32_t i = from; i < last; ++i) {
        const double x = pSamplesFloat[i];
        acc = acc + x * (inv * x);
    }
    return static_cast<float>(acc);
}

// Read-only access never builds anything: the caller must have made the array.
const short* audio_data::get_int16() const
{
    assert(pSamplesShort != nullptr);
    return pSamplesShort;
}

const float* audio_data::get_float() const
{
    assert(pSamplesFloat != nullptr);
    return pSamplesFloat;
}

float audio_data::get_duration() const
{
    if (nSampleRate <= 0)
        return 0.0f;
    return static_cast<float>(nSamples) / static_cast<float>(nSampleRate);
}
