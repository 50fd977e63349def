#pragma once

#include <cstdint>
#include <vector>

// A block of raw interleaved samples as they lie in a "data" chunk.
struct raw_block {
    const uint8_t* data;
    uint32_t bytes;
    int32_t channels;
    int32_t sample_rate; // carried along; the conversion does not read it
    int32_t format;      // a sample_format code
    int32_t channel;     // -1: equal mix of all channels, else the one to keep
};

// One mono float per whole frame of the block; empty for an unknown format.
std::vector<float> convert_to_float(raw_block block);

// Whole frames in the block: 0 without a channel or for an unknown format.
uint32_t frame_count(const raw_block& block);

// The same conversion written straight into out, at most room frames of it
// (the first ones); returns the number written.
uint32_t convert_into(const raw_block& block, float* out, uint32_t room);

// Bytes of one sample of a format code, 0 for codes the converter cannot decode.
uint32_t sample_size(int32_t format);

// G.711 decoder output as 16-bit linear values (A-law x8, mu-law x4).
extern const float alaw_table[256];
extern const float mulaw_table[256];
