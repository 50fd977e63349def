#include "audio_file.h"

#include "float_to_int.h"
#include "sample_conversion.h"
#include "sample_format.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Raw bytes converted per step. Converting in bounded blocks keeps the peak
// memory of a read near the caller's array instead of raw data + converted
// copy + array; blocks hold whole frames, so the samples are the same as
// converting everything at once.
constexpr uint32_t block_bytes = 64 * 1024;

uint32_t bytes_per_frame(const audio_file_impl& r)
{
    return static_cast<uint32_t>(r.channels) * (static_cast<uint32_t>(r.bits) / 8);
}

// The requested byte count, or 0 when it does not fit the 32-bit count of a read.
uint32_t requested_bytes(const audio_file_impl& r, uint32_t frames)
{
    const uint64_t bytes = uint64_t(frames) * bytes_per_frame(r);
    return bytes > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(bytes);
}

int skip_frames(audio_file_impl& r, uint32_t frames)
{
    const uint32_t frame_bytes = bytes_per_frame(r);
    if (frame_bytes == 0)
        return 0;
    std::istream& in = *r.stream;
    const std::streamoff p0 = in.tellg();
    in.seekg(std::streamoff(requested_bytes(r, frames)), std::ios_base::cur);
    const std::streamoff p1 = in.tellg();
    if (p0 < 0 || p1 < p0)
        return 0;
    return static_cast<int>((p1 - p0) / frame_bytes);
}

// The converting path shared by both reads: reads the requested bytes block by
// block and hands each block to convert(block, first, room), which stores at
// most room samples from index first on and returns how many it stored; only
// the first `frames` samples are delivered. Returns the bytes read.
template <typename Convert>
int read_converted(audio_file_impl& r, uint32_t frames, Convert convert)
{
    const uint32_t requested = requested_bytes(r, frames);
    const uint32_t conv_frame = sample_size(r.format) * static_cast<uint32_t>(r.channels);
    uint32_t step = block_bytes;
    if (conv_frame != 0)
        step = conv_frame > block_bytes ? conv_frame : block_bytes - block_bytes % conv_frame;

    std::vector<char> block(std::min(step, requested));
    uint32_t got = 0;
    uint32_t delivered = 0;
    while (got < requested) {
        const uint32_t want = std::min(step, requested - got);
        const uint32_t n = read_bytes(*r.stream, block.data(), want);
        got += n;
        if (conv_frame != 0 && delivered < frames)
            delivered += convert(raw_block{reinterpret_cast<const uint8_t*>(block.data()), n, r.channels,
                                           r.sample_rate, r.format, r.channel},
                                 delivered, frames - delivered);
        if (n < want)
            break;
    }
    return static_cast<int>(got);
}

} // namespace

int audio_file_impl::read_float(float* buf, uint32_t frames)
{
    if (!stream)
        return 0;
    if (!buf)
        return skip_frames(*this, frames);
    if (channels == 1 && format == sf_float32) // the file's floats are the samples
        return static_cast<int>(read_bytes(*stream, reinterpret_cast<char*>(buf), requested_bytes(*this, frames)));
    return read_converted(*this, frames, [buf](const raw_block& block, uint32_t first, uint32_t room) {
        return convert_into(block, buf + first, room); // straight into the caller's array
    });
}

int audio_file_impl::read_int16(short* buf, uint32_t frames)
{
    if (!stream)
        return 0;
    if (!buf)
        return skip_frames(*this, frames);
    if (channels == 1 && bits == 16) // the file's words are the samples
        return static_cast<int>(read_bytes(*stream, reinterpret_cast<char*>(buf), requested_bytes(*this, frames)));
    return read_converted(*this, frames, [buf](const raw_block& block, uint32_t first, uint32_t room) {
        const std::vector<float> samples = convert_to_float(block);
        const uint32_t count = std::min(static_cast<uint32_t>(samples.size()), room);
        for (uint32_t i = 0; i < count; ++i) {
            // Scaled by 32767 and cut to the low 16 bits; far out-of-range
            // floats saturate first instead of being undefined.
            const int32_t value = saturating_cast<int32_t>(static_cast<double>(samples[i]) * 32767.0);
            buf[first + i] = static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
        }
        return count;
    });
}

void audio_file_impl::select_channel(int new_channel)
{
    if (!stream)
        throw std::runtime_error("Audio is not opened yet to allow channel selection.");
    if (new_channel < -1 || new_channel >= channels)
        throw std::runtime_error("Bad audio channel index.");
    channel = new_channel;
}

void channel_weights(const audio_file_impl& record, int channel, float* weights)
{
    constexpr int max_weights = 128;
    const int count = std::min(record.channels, max_weights);
    if (channel == -1) {
        const float w = 1.0f / static_cast<float>(record.channels);
        std::fill(weights, weights + std::max(count, 0), w);
        return;
    }
    std::fill(weights, weights + std::max(count, 0), 0.0f);
    // A channel outside the 128 entries has no place to put its weight.
    if (channel >= 0 && channel < max_weights)
        weights[channel] = 1.0f;
}

void channel_weights(const audio_file_impl* record, int channel, float* weights)
{
    channel_weights(*record, channel, weights);
}
