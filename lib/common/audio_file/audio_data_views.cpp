#include "audio_data.h"

#include "float_to_int.h"
#include "sample_conversion.h"
#include "sample_format.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A count set by hand may be negative; no array holds fewer than 0 elements.
size_t element_count(int32_t samples)
{
    return samples > 0 ? static_cast<size_t>(samples) : 0;
}

// The 32-bit view uses the scale the converter decodes 32-bit samples with,
// so -1.0 gives INT32_MIN and a decoded 32-bit value comes back unchanged;
// +1.0 and beyond saturate at INT32_MAX rather than wrap.
constexpr double int32_view_scale = 2147483648.0;

uint8_t to_uint8_element(float x)
{
    // Products below 0 give 0; the low 8 bits of larger ones are kept.
    const uint32_t v = saturating_cast<uint32_t>(static_cast<double>(x) * 127.0);
    return static_cast<uint8_t>(v & 0xFFu);
}

short to_int16_element(float x)
{
    // The low 16 bits as a signed value, so out-of-range samples wrap.
    const int32_t v = saturating_cast<int32_t>(static_cast<double>(x) * 32768.0);
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFFu);
    return static_cast<short>(low >= 0x8000 ? low - 0x10000 : low);
}

int32_t to_int32_element(float x)
{
    return saturating_cast<int32_t>(static_cast<double>(x) * int32_view_scale);
}

// Builds a view of n elements from the float samples. A store whose float
// samples are absent gets zeros, so every view present still holds nSamples
// elements for the trims that walk it.
template <typename T, T (*Convert)(float)>
T* build_view(const float* samples, size_t n)
{
    T* view = new T[n];
    if (samples != nullptr) {
        for (size_t i = 0; i < n; ++i)
            view[i] = Convert(samples[i]);
    } else {
        std::fill(view, view + n, T(0));
    }
    return view;
}

// Replaces a view with a new one built from the samples. The old array goes
// first, so a failed allocation leaves the view absent.
template <typename T, T (*Convert)(float)>
void rebuild_view(T*& view, const float* samples, size_t n)
{
    delete[] view;
    view = nullptr;
    view = build_view<T, Convert>(samples, n);
}

} // namespace

void* audio_data::convert_to(int format)
{
    const size_t n = element_count(nSamples);
    switch (format) {
    case sf_int32:
        rebuild_view<int32_t, to_int32_element>(pSamplesInt, pSamplesFloat, n);
        nFormat = sf_int32;
        return pSamplesInt;
    case sf_float32:
        nFormat = sf_float32;
        return pSamplesFloat;
    case sf_uint8:
        rebuild_view<uint8_t, to_uint8_element>(pSamplesByte, pSamplesFloat, n);
        nFormat = sf_uint8;
        return pSamplesByte;
    default:
        // The 16-bit view is reused only while it is the current one.
        if (pSamplesShort != nullptr && nFormat == sf_int16)
            return pSamplesShort;
        rebuild_view<short, to_int16_element>(pSamplesShort, pSamplesFloat, n);
        nFormat = sf_int16;
        return pSamplesShort;
    }
}

short* audio_data::get_int16()
{
    if (pSamplesShort == nullptr)
        pSamplesShort = static_cast<short*>(convert_to(sf_int16));
    return pSamplesShort;
}

uint8_t* audio_data::get_uint8()
{
    if (pSamplesByte == nullptr)
        pSamplesByte = static_cast<uint8_t*>(convert_to(sf_uint8));
    return pSamplesByte;
}

float* audio_data::get_float()
{
    if (pSamplesFloat == nullptr)
        pSamplesFloat = static_cast<float*>(convert_to(sf_float32));
    return pSamplesFloat;
}

int32_t* audio_data::get_int32()
{
    if (pSamplesInt == nullptr)
        pSamplesInt = static_cast<int32_t*>(convert_to(sf_int32));
    return pSamplesInt;
}

void audio_data::free_views()
{
    delete[] pSamplesByte;
    pSamplesByte = nullptr;
    delete[] pSamplesShort;
    pSamplesShort = nullptr;
    delete[] pSamplesInt;
    pSamplesInt = nullptr;
}

void audio_data::copy_from(const audio_data& source)
{
    // Copying onto itself would clear the samples it is about to copy.
    if (&source == this)
        return;

    // Both copies are made before anything is released, so a failed
    // allocation leaves this store as it was.
    const size_t n = element_count(source.nSamples);
    std::unique_ptr<float[]> samples;
    if (source.pSamplesFloat != nullptr) {
        samples.reset(new float[n]);
        std::copy(source.pSamplesFloat, source.pSamplesFloat + n, samples.get());
    }
    std::unique_ptr<short[]> view;
    if (source.pSamplesShort != nullptr) {
        view.reset(new short[n]);
        std::copy(source.pSamplesShort, source.pSamplesShort + n, view.get());
    }

    clear();
    nSamples = source.nSamples;
    nChannels = source.nChannels;
    nSampleRate = source.nSampleRate;
    nBitsPerSample = source.nBitsPerSample;
    frameParams = source.frameParams;
    nFormat = source.nFormat;
    nReserved0 = source.nReserved0;
    nReserved1 = source.nReserved1;
    nReserved2 = source.nReserved2;
    pSamplesFloat = samples.release();
    pSamplesShort = view.release();
}

void audio_data::set_samples_int16(const short* samples, uint32_t count)
{
    clear();
    if (samples == nullptr || count == 0)
        return;
    sample_count_error::check(count);

    pSamplesFloat = new float[count];
    for (uint32_t i = 0; i < count; ++i)
        pSamplesFloat[i] = static_cast<float>(samples[i]) / 32768.0f;
    nSamples = static_cast<int32_t>(count);
    nChannels = 1;
    nSampleRate = 8000;
    nBitsPerSample = 16;
    frameParams = frame_params_from_rate(8000);
}

int audio_data::set_samples_raw(const void* data, uint32_t count)
{
    // Without a channel the bytes cannot be split into frames; the store is
    // left intact rather than emptied by a conversion that yields nothing.
    if (data == nullptr || count == 0 || nChannels < 1)
        return -3;
    // Below 2^31, 2 x count bytes fit the block too.
    sample_count_error::check(count);

    raw_block block;
    block.data = static_cast<const uint8_t*>(data);
    block.bytes = count * 2u;
    block.channels = nChannels;
    block.sample_rate = nSampleRate;
    block.format = sf_int16;
    block.channel = -1;
    // Converted straight into the store's new array: one allocation, and a
    // count too large for it is reported as an array allocation failure.
    const uint32_t frames = frame_count(block);
    std::unique_ptr<float[]> samples(new float[frames]);
    const uint32_t converted = convert_into(block, samples.get(), frames);

    // The views stay as snapshots of the earlier samples, but only while they
    // are long enough: a view is at least as long as the count it was built
    // with, and the old count is all that is known of that.
    if (converted > element_count(nSamples))
        free_views();
    frameParams = frame_params_from_rate(nSampleRate);
    nReserved1 = 0;
    delete[] pSamplesFloat;
    pSamplesFloat = samples.release();
    nSamples = static_cast<int32_t>(converted);
    return 0;
}

bool audio_data::refresh_float_from_int16()
{
    if (pSamplesFloat == nullptr || pSamplesShort == nullptr || nSamples <= 0)
        return false;
    for (int32_t i = 0; i < nSamples; ++i)
        pSamplesFloat[i] = static_cast<float>(pSamplesShort[i]) / 32768.0f;
    return true;
}

bool audio_data::is_pcm_extension(const char* text) const
{
    if (text == nullptr)
        return false;
    return std::strcmp(text, ".pcm") == 0 || std::strcmp(text, ".PCM") == 0;
}
