#include "audio_data.h"

#include "float_to_int.h"

#include <cmath>
#include <limits>

float audio_data::mean_peak() const
{
    // A peak needs two neighbours; a store without float samples has none.
    if (pSamplesFloat == nullptr || nSamples < 3)
        return 1.0f;
    const int32_t n = nSamples;
    const float* x = pSamplesFloat;

    // Both sums start at 1, not 0.
    float magnitudes = 1.0f;
    for (int32_t i = 0; i < n; ++i)
        magnitudes = magnitudes + std::fabs(x[i]);
    const float mean = magnitudes / static_cast<float>(n);

    float peaks = 1.0f;
    int32_t count = 0;
    for (int32_t i = 1; i < n - 1; ++i) {
        if (x[i] > mean && x[i] > x[i - 1] && x[i] > x[i + 1]) {
            peaks = peaks + std::fabs(x[i]);
            ++count;
        }
    }
    return count >= 1 ? peaks / static_cast<float>(count) : 1.0f;
}

float audio_data::band_energy(bool* found) const
{
    // No sample, no band: reported as not found, with the mean square of the
    // (empty) store.
    if (pSamplesFloat == nullptr || nSamples <= 0) {
        if (found != nullptr)
            *found = false;
        return 0.0f;
    }
    const int32_t n = nSamples;
    const float* x = pSamplesFloat;

    double lo = std::fabs(x[0]);
    double hi = lo;
    for (int32_t i = 1; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (lo > a)
            lo = a;
        if (hi < a)
            hi = a;
    }
    lo = lo * 1.1;
    hi = hi * 0.9;
    if (lo < 0.0078125)
        lo = 0.0078125;

    int32_t in_band = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (lo < a && a < hi)
            ++in_band;
    }

    if (in_band < n / 20) {
        if (found != nullptr)
            *found = false;
        return mean_square(0, std::numeric_limits<uint32_t>::max());
    }
    if (found != nullptr)
        *found = true;
    if (in_band == 0)
        return 0.0f;

    const double r = 1.0 / in_band;
    double energy = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (lo < a && a < hi)
            energy = energy + a * (r * a);
    }
    return static_cast<float>(energy);
}

void audio_data::scale(float gain)
{
    if (pSamplesFloat == nullptr)
        return;
    for (int32_t i = 0; i < nSamples; ++i)
        pSamplesFloat[i] = pSamplesFloat[i] * gain;
}

void audio_data::int16_stats(short* mean, short* minimum, short* maximum, double* clipping) const
{
    short lowest = 0;
    short highest = 0;
    double sum = 0.0;
    if (pSamplesShort != nullptr && nSamples > 0) {
        const int32_t n = nSamples;
        const short* s = pSamplesShort;
        const double r = 1.0 / n;
        lowest = highest = s[0];
        sum = s[0] * r;
        for (int32_t i = 1; i < n; ++i) {
            sum = sum + s[i] * r;
            if (lowest > s[i])
                lowest = s[i];
            if (highest < s[i])
                highest = s[i];
        }
        // Runs at either extreme, counted as pairs of neighbours.
        double pairs = 0.0;
        for (int32_t i = 1; i < n; ++i) {
            if (s[i - 1] == lowest && s[i] == lowest)
                pairs = pairs + 1.0;
            if (s[i - 1] == highest && s[i] == highest)
                pairs = pairs + 1.0;
        }
        // One sample has no pair and so no clipping.
        if (clipping != nullptr)
            *clipping = n > 1 ? pairs * 100.0 / (n - 1) : 0.0;
    }
    // The sum of the terms, not the integer sum divided: it can end just
    // below a whole number, which truncation then lowers by one.
    if (mean != nullptr)
        *mean = saturating_cast<short>(sum);
    if (minimum != nullptr)
        *minimum = lowest;
    if (maximum != nullptr)
        *maximum = highest;
}
