#pragma once

// Helpers shared by the tests of the sample store and of the conversions.

#include "audio_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Gives the store its own copy of the samples, as a load would, in place of
// the float samples it had.
inline void put_floats(audio_data& store, const std::vector<float>& samples)
{
    delete[] store.pSamplesFloat;
    store.pSamplesFloat = new float[samples.size()];
    std::copy(samples.begin(), samples.end(), store.pSamplesFloat);
    store.nSamples = static_cast<int32_t>(samples.size());
}

// Equal to the bit, so that NaNs and the sign of zero count too.
inline bool same_bits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
