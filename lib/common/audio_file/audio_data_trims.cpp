#include "audio_data.h"

#include "sample_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Level of a 16-bit sample in dB, a zero sample counting as 1; the logarithm
// is rounded to single precision before the factor 10.
bool loud_int16(short s, double threshold_db)
{
    double square = static_cast<double>(s) * static_cast<double>(s);
    if (square < 1.0)
        square = 1.0;
    const float level = static_cast<float>(std::log10(square / 240.0 + 1e-38)) * 10.0f;
    return static_cast<double>(level) > threshold_db;
}

// Level of a float sample in dB relative to full scale; a zero sample has no
// level and is quiet at any threshold.
bool loud_float(float x, float threshold_db)
{
    const double square = static_cast<double>(x) * static_cast<double>(x);
    if (square == 0.0)
        return false;
    return 10.0 * std::log10(square) > static_cast<double>(threshold_db);
}

// Moves the samples from `from` up to but excluding `to` to the front, in
// order, and zeroes the positions after them up to count - 1. Absent arrays
// are skipped.
template <typename T>
void keep_range(T* samples, int32_t from, int32_t to, int32_t count)
{
    if (samples == nullptr)
        return;
    if (from > 0)
        std::copy(samples + from, samples + to, samples);
    std::fill(samples + (to - from), samples + count, T(0));
}

// Keeps the samples from `from` up to but excluding `to` in the 16-bit view
// and in the float samples alike, and makes them the store's samples.
void keep_samples(audio_data& store, int32_t from, int32_t to)
{
    keep_range(store.pSamplesShort, from, to, store.nSamples);
    keep_range(store.pSamplesFloat, from, to, store.nSamples);
    store.nSamples = to - from;
}

} // namespace

void audio_data::trim_silence(double threshold_db)
{
    if (nFormat != sf_int16 || pSamplesShort == nullptr || nSamples <= 0)
        return;
    const int32_t n = nSamples;
    const short* s = pSamplesShort;

    int32_t i = 0;
    while (i < n && !loud_int16(s[i], threshold_db))
        ++i;
    int32_t j = n - 1;
    while (j >= i && !loud_int16(s[j], threshold_db))
        --j;
    // A loud first sample, or fewer than two loud samples: nothing to cut.
    if (i == 0 || j <= i)
        return;

    keep_samples(*this, i, j + 1);
}

void audio_data::trim_silence(double* start_ms, double* end_ms, double threshold_db)
{
    if (start_ms != nullptr)
        *start_ms = 0.0;
    if (end_ms != nullptr)
        *end_ms = 0.0;
    if (nFormat != sf_int16 || pSamplesShort == nullptr || nSamples <= 0)
        return;
    const int32_t n = nSamples;
    const short* s = pSamplesShort;

    // A start is a loud sample with at least 8 loud ones among the 10 after
    // it; an end one with at least 8 among the 10 before it, not below the start.
    int32_t i = 0;
    for (; i < n; ++i) {
        if (!loud_int16(s[i], threshold_db))
            continue;
        const int32_t last = std::min(n - 1, i + 10);
        int loud = 0;
        for (int32_t k = i + 1; k <= last; ++k)
            loud += loud_int16(s[k], threshold_db) ? 1 : 0;
        if (loud >= 8)
            break;
    }
    int32_t j = n - 1;
    for (; j >= i; --j) {
        if (!loud_int16(s[j], threshold_db))
            continue;
        const int32_t first = std::max(i, j - 10);
        int loud = 0;
        for (int32_t k = j - 1; k >= first; --k)
            loud += loud_int16(s[k], threshold_db) ? 1 : 0;
        if (loud >= 8)
            break;
    }
    if (j < i)
        j = i - 1;

    // 64-bit, so a negative rate cannot overflow the differences.
    const int64_t half = nSampleRate / 2;
    const int64_t tail = int64_t(n) - j;
    // A rate of 0 gives no time; the cut does not depend on it.
    const auto to_ms = [this](int64_t samples) {
        return nSampleRate == 0 ? 0.0 : static_cast<double>(samples) * 1000.0 / static_cast<double>(nSampleRate);
    };

    if (i >= 1 && j > i) {
        if (start_ms != nullptr)
            *start_ms = to_ms(i);
        if (tail > half + 1 && end_ms != nullptr)
            *end_ms = to_ms(tail - half);
        keep_samples(*this, i, j + 1);
    } else if (i == 0 && tail > half + 1) {
        if (end_ms != nullptr)
            *end_ms = to_ms(tail - half);
        keep_samples(*this, 0, j + 1);
    }
}

int audio_data::crop_ms(int start_ms, int end_ms)
{
    // Exact in 64 bits: a position beyond 32 bits fails one of the checks
    // below instead of wrapping into range.
    const double rate = static_cast<double>(nSampleRate);
    const int64_t s = static_cast<int64_t>(static_cast<double>(start_ms) * rate / 1000.0);
    const int64_t d = static_cast<int64_t>(static_cast<double>(end_ms) * rate / 1000.0);
    const int64_t n = nSamples;
    const int64_t e = n - d;

    if (s < 0)
        return -1;
    if (s > n)
        return -2;
    if (e < 0)
        return -3;
    if (e > n)
        return -4;
    if (s > e)
        return -5;
    if (s == 0 && e == n)
        return 0;

    // Here 0 <= s <= e <= n, so every position fits 32 bits.
    keep_samples(*this, static_cast<int32_t>(s), static_cast<int32_t>(e));
    return 0;
}

void audio_data::trim_leading(float threshold_db)
{
    if (pSamplesFloat == nullptr || nSamples <= 0)
        return;
    const int32_t n = nSamples;
    int32_t i = 0;
    while (i < n && !loud_float(pSamplesFloat[i], threshold_db))
        ++i;
    if (i == 0)
        return;
    keep_range(pSamplesFloat, i, n, n);
    nSamples = n - i;
}

void audio_data::trim_trailing(float threshold_db)
{
    if (pSamplesFloat == nullptr || nSamples <= 0)
        return;
    const int32_t n = nSamples;
    int32_t j = n - 1;
    while (j >= 0 && !loud_float(pSamplesFloat[j], threshold_db))
        --j;
    keep_range(pSamplesFloat, 0, j + 1, n);
    nSamples = j + 1;
}
