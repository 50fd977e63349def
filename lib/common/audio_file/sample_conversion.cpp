/*
 * Decodes blocks of interleaved little-endian samples in seven formats into one mono float per
 * whole frame. convert_into checks the block, caps the frame count at the caller's room and builds
 * per-channel weights, either an equal mix or one kept channel. It then picks a convert_frames
 * instantiation whose template arguments fix the decoder, the sample width, whether the result is
 * divided by 32768 and whether mono takes the direct formula. convert_to_float sizes a vector from
 * frame_count and trims it to what convert_into wrote.
 */
#include "sample_conversion.h"

#include "sample_format.h"

#include <algorithm>
#include <cstring>

namespace {

int16_t le16(const uint8_t* p)
{
    // Bytes 0x00, 0x80 give 0x8000, which the two casts turn into -32768.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t le32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

float le_float(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Every value below is rounded to single precision step by step; the build
// forbids fused multiply-adds, so the order written here is the order computed.
float value_int16(const uint8_t* s) { return static_cast<float>(le16(s)); }
// Unsigned 8-bit has its zero at 128: byte 0 gives -32768 and byte 255 gives 32512, on the 16-bit
// scale that is later divided by 32768.
float value_uint8(const uint8_t* s) { return (static_cast<float>(*s) - 128.0f) * 256.0f; }
float value_alaw(const uint8_t* s) { return alaw_table[*s]; }
float value_mulaw(const uint8_t* s) { return mulaw_table[*s]; }
// The three divisions total 2^31, so 0x40000000 gives 0.5; no further 32768 scaling follows for
// this format.
float value_int32(const uint8_t* s) { return ((static_cast<float>(le32(s)) / 32768.0f) / 32768.0f) / 2.0f; }
float value_int24(const uint8_t* s)
{
    // The top two bytes are the signed whole part and the low byte is a fraction of 1/256: bytes
    // 0x00, 0x00, 0x80 give -32768, so -1.0.
    const int16_t hi = le16(s + 1);
    const uint8_t lo = s[0];
    return (static_cast<float>(hi) + static_cast<float>(lo) / 256.0f) / 32768.0f;
}

// Fills out[0..frames) from whole frames; the value function is a template
// argument so that the per-sample work inlines.
template <float (*Value)(const uint8_t*), uint32_t Size, bool Scaled, bool MonoFormula>
void convert_frames(const uint8_t* p, uint32_t channels, const std::vector<float>& weights, float* out,
                    uint32_t frames)
{
    // int24 passes false here, so its mono blocks take the weighted loop below with a weight of 1.
    if (channels == 1 && MonoFormula) {
        for (uint32_t i = 0; i < frames; ++i, p += Size)
            out[i] = Scaled ? Value(p) / 32768.0f : Value(p);
        return;
    }
    if (channels == 2) { // the common stereo case, unrolled; same operations in the same order
        const float w0 = weights[0];
        const float w1 = weights[1];
        for (uint32_t i = 0; i < frames; ++i, p += 2 * Size) {
            float sum = 0.0f;
            sum = sum + Value(p) * w0;
            sum = sum + Value(p + Size) * w1;
            out[i] = Scaled ? sum / 32768.0f : sum;
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < channels; ++c, p += Size)
            sum = sum + Value(p) * weights[c];
        out[i] = Scaled ? sum / 32768.0f : sum;
    }
}

} // namespace

uint32_t sample_size(int32_t format)
{
    switch (format) {
    case sf_uint8:
    case sf_alaw:
    case sf_mulaw: return 1;
    case sf_int16: return 2;
    case sf_int24: return 3;
    case sf_int32:
    case sf_float32: return 4;
    default: return 0;
    }
}

// Partial trailing frames are dropped: 10 bytes of stereo int16 give (10 / 2) / 2 = 2 frames.
uint32_t frame_count(const raw_block& block)
{
    const uint32_t size = sample_size(block.format);
    if (block.channels < 1 || size == 0)
        return 0;
    // Two successive divisions, so no product can overflow.
    return (block.bytes / static_cast<uint32_t>(block.channels)) / size;
}

uint32_t convert_into(const raw_block& block, float* out, uint32_t room)
{
    // A block that breaks the converter's preconditions yields nothing rather
    // than reading outside its weights or dividing by zero.
    if (block.channels < 1 || block.channel < -1 || block.channel >= block.channels)
        return 0;
    const uint32_t frames = std::min(frame_count(block), room);
    if (frames == 0)
        return 0;

    const uint32_t channels = static_cast<uint32_t>(block.channels);
    std::vector<float> weights(channels, 0.0f);
    // With channel -1 each weight is 1/channels, for example 1/3 with three channels; otherwise
    // only the kept channel has weight 1.
    if (block.channel == -1) {
        const float w = 1.0f / static_cast<float>(block.channels);
        for (float& weight : weights)
            weight = w;
    } else {
        weights[static_cast<uint32_t>(block.channel)] = 1.0f;
    }

    const uint8_t* p = block.data;
    // There is no default: an unknown format has sample_size 0, so frame_count is 0 and the
    // function has already returned above.
    switch (block.format) {
    case sf_int16: convert_frames<value_int16, 2, true, true>(p, channels, weights, out, frames); break;
    case sf_uint8: convert_frames<value_uint8, 1, true, true>(p, channels, weights, out, frames); break;
    case sf_alaw: convert_frames<value_alaw, 1, true, true>(p, channels, weights, out, frames); break;
    case sf_mulaw: convert_frames<value_mulaw, 1, true, true>(p, channels, weights, out, frames); break;
    case sf_int32: convert_frames<value_int32, 4, false, true>(p, channels, weights, out, frames); break;
    case sf_int24: convert_frames<value_int24, 3, false, false>(p, channels, weights, out, frames); break;
    case sf_float32:
        if (channels == 1) // the file's floats, bit for bit
            std::memcpy(out, p, size_t(frames) * sizeof(float));
        else
            convert_frames<le_float, 4, false, true>(p, channels, weights, out, frames);
        break;
    }
    return frames;
}

std::vector<float> convert_to_float(raw_block block)
{
    std::vector<float> out(frame_count(block));
    // An unknown format or a bad channel index leaves the vector empty.
    out.resize(convert_into(block, out.data(), static_cast<uint32_t>(out.size())));
    return out;
}
