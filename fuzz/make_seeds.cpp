// Writes the fuzzer's seed corpus: small RIFF/WAVE files of every sample
// format the reader knows, and of the layouts it must cope with, so the
// mutations start from inputs that get past the header. Usage: make_seeds DIR

#include "wav_builder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

wav_format format(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 100, bool extensible = false)
{
    wav_format f;
    f.tag = tag;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    f.extensible = extensible;
    return f;
}

// Loudness per 100 ms window: '.' a quiet room, '#' speech. Single windows,
// a short first run and a run near the end give every filter work.
const char envelope[] = "...#..##.....########...#....##########.....##...";

// Sample i of a recording at `rate` Hz, as a fraction of full scale: a
// triangle wave whose height follows the envelope.
double sample_at(uint32_t i, uint32_t rate)
{
    const uint32_t windows = sizeof envelope - 1;
    const uint32_t window = rate >= 10 ? (i / (rate / 10)) % windows : i % windows;
    const double height = envelope[window] == '#' ? 0.6 : 0.004;
    const double phase = static_cast<double>(i % 8) / 8.0;
    const double triangle = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    return height * triangle;
}

// Interleaved samples of `frames` frames in one of the integer or float encodings.
bytes samples(const wav_format& f, uint32_t frames, uint8_t (*encode8)(double) = nullptr)
{
    byte_writer b;
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < f.channels; ++c) {
            const double v = sample_at(i + 3 * c, f.rate) * (c == 0 ? 1.0 : 0.5);
            if (encode8) {
                b.u8(encode8(v));
            } else if (f.tag == 3) {
                b.f32(static_cast<float>(v));
            } else if (f.bits == 8) {
                b.u8(static_cast<uint8_t>(128 + static_cast<int>(v * 127.0)));
            } else if (f.bits == 16) {
                b.i16(static_cast<int16_t>(v * 32767.0));
            } else if (f.bits == 24) {
                const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(v * 8388607.0));
                b.u16(static_cast<uint16_t>(s)).u8(static_cast<uint8_t>(s >> 16));
            } else {
                b.i32(static_cast<int32_t>(v * 2147483647.0));
            }
        }
    }
    return b.data();
}

// G.711 codes spread over the table: the level matters, not the exact curve.
uint8_t alaw_like(double v)
{
    const int magnitude = static_cast<int>((v < 0 ? -v : v) * 127.0);
    return static_cast<uint8_t>(((v < 0 ? 0 : 0x80) | magnitude) ^ 0x55);
}

uint8_t mulaw_like(double v)
{
    const int magnitude = 127 - static_cast<int>((v < 0 ? -v : v) * 127.0);
    return static_cast<uint8_t>((v < 0 ? 0 : 0x80) | magnitude);
}

wav_layout with(const wav_format& f, uint32_t frames, uint8_t (*encode8)(double) = nullptr)
{
    wav_layout l;
    l.format = f;
    l.data = samples(f, frames, encode8);
    return l;
}

bool write(const std::string& path, const bytes& b)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
    return std::fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const uint32_t frames = 100 * (sizeof envelope - 1) / 10; // the envelope once at 100 Hz

    const wav_format pcm8 = format(1, 1, 8);
    const wav_format pcm16 = format(1, 1, 16);

    wav_layout odd_list = with(pcm16, frames);
    odd_list.chunks_before_data.push_back(
        make_chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}));
    wav_layout zero_size = with(pcm16, frames);
    zero_size.data_size_zero = true;
    wav_layout past_end = with(pcm16, frames);
    past_end.data_size_extra = 1000;
    wav_layout empty_data;
    empty_data.format = pcm16;

    const struct {
        const char* name;
        wav_layout l;
    } seeds[] = {
        {"pcm8", with(pcm8, frames)},
        {"pcm16", with(pcm16, frames)},
        {"pcm16-stereo", with(format(1, 2, 16), frames)},
        {"pcm32", with(format(1, 1, 32), frames)},
        {"float", with(format(3, 1, 32), frames)},
        {"float-stereo", with(format(3, 2, 32), frames)},
        {"alaw", with(format(6, 1, 8), frames, alaw_like)},
        {"mulaw", with(format(7, 1, 8), frames, mulaw_like)},
        {"extensible-pcm16", with(format(1, 2, 16, 100, true), frames)},
        {"pcm24", with(format(1, 1, 24), frames)},
        {"extensible-pcm24", with(format(1, 1, 24, 100, true), frames)},
        {"odd-list-chunk", odd_list},
        {"data-size-zero", zero_size},
        {"data-past-end", past_end},
        {"no-samples", empty_data},
        {"rate-5hz", with(format(1, 1, 16, 5), 40)},
        {"rate-10hz", with(format(1, 1, 8, 10), 60)},
    };
    for (const auto& seed : seeds) {
        const std::string path = dir + "/" + seed.name + ".wav";
        if (!write(path, build_wav(seed.l))) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
