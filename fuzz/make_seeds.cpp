// Writes the fuzzer's seed corpus: small RIFF/WAVE files of every sample
// format the reader knows, and of the layouts it must cope with, so the
// mutations start from inputs that get past the header. Usage: make_seeds DIR

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put16(bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put_text(bytes& b, const char* text)
{
    b.insert(b.end(), text, text + std::strlen(text));
}

struct format {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 100;
    uint16_t bits = 16;
    bool extensible = false;
};

struct layout {
    format fmt;
    bytes data;
    std::vector<bytes> chunks;      // complete chunks between "fmt " and "data"
    bool zero_data_size = false;    // 0: the data runs to the end of the file
    uint32_t claimed_extra = 0;     // the data size claims this many more bytes
};

bytes chunk(const char* id, const bytes& body)
{
    bytes c;
    put_text(c, id);
    put32(c, static_cast<uint32_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        c.push_back(0);
    return c;
}

bytes wav(const layout& l)
{
    const format& f = l.fmt;
    const uint32_t block_align = f.channels * (f.bits / 8u);
    bytes fmt;
    put16(fmt, f.extensible ? 0xFFFE : f.tag);
    put16(fmt, f.channels);
    put32(fmt, f.rate);
    put32(fmt, f.rate * block_align);
    put16(fmt, block_align);
    put16(fmt, f.bits);
    if (f.extensible) {
        static const uint8_t pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        put16(fmt, 22);
        put16(fmt, f.bits);
        put32(fmt, f.channels == 2 ? 3 : 4); // channel mask
        fmt.insert(fmt.end(), pcm, pcm + 16);
    }

    bytes body;
    put_text(body, "WAVE");
    const bytes fmt_chunk = chunk("fmt ", fmt);
    body.insert(body.end(), fmt_chunk.begin(), fmt_chunk.end());
    for (const bytes& c : l.chunks)
        body.insert(body.end(), c.begin(), c.end());
    put_text(body, "data");
    put32(body, l.zero_data_size ? 0 : static_cast<uint32_t>(l.data.size()) + l.claimed_extra);
    body.insert(body.end(), l.data.begin(), l.data.end());

    bytes file;
    put_text(file, "RIFF");
    put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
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
bytes samples(const format& f, uint32_t frames, uint8_t (*encode8)(double) = nullptr)
{
    bytes b;
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < f.channels; ++c) {
            const double v = sample_at(i + 3 * c, f.rate) * (c == 0 ? 1.0 : 0.5);
            if (encode8) {
                b.push_back(encode8(v));
            } else if (f.tag == 3) {
                const float x = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &x, sizeof bits);
                put32(b, bits);
            } else if (f.bits == 8) {
                b.push_back(static_cast<uint8_t>(128 + static_cast<int>(v * 127.0)));
            } else if (f.bits == 16) {
                put16(b, static_cast<uint16_t>(static_cast<int16_t>(v * 32767.0)));
            } else if (f.bits == 24) {
                const uint32_t s = static_cast<uint32_t>(static_cast<int32_t>(v * 8388607.0));
                b.push_back(static_cast<uint8_t>(s));
                b.push_back(static_cast<uint8_t>(s >> 8));
                b.push_back(static_cast<uint8_t>(s >> 16));
            } else {
                put32(b, static_cast<uint32_t>(static_cast<int32_t>(v * 2147483647.0)));
            }
        }
    }
    return b;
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

layout with(format f, uint32_t frames, uint8_t (*encode8)(double) = nullptr)
{
    layout l;
    l.fmt = f;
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

    format pcm8;
    pcm8.bits = 8;
    format pcm16;
    format pcm16_stereo;
    pcm16_stereo.channels = 2;
    format pcm32;
    pcm32.bits = 32;
    format float_mono;
    float_mono.tag = 3;
    float_mono.bits = 32;
    format float_stereo = float_mono;
    float_stereo.channels = 2;
    format alaw;
    alaw.tag = 6;
    alaw.bits = 8;
    format mulaw = alaw;
    mulaw.tag = 7;
    format extensible = pcm16_stereo;
    extensible.extensible = true;
    format pcm24;
    pcm24.bits = 24;
    format extensible24 = pcm24;
    extensible24.extensible = true;
    format rate5 = pcm16;
    rate5.rate = 5;
    format rate10 = pcm8;
    rate10.rate = 10;

    layout odd_list = with(pcm16, frames);
    odd_list.chunks.push_back(chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}));
    layout zero_size = with(pcm16, frames);
    zero_size.zero_data_size = true;
    layout past_end = with(pcm16, frames);
    past_end.claimed_extra = 1000;
    layout empty_data;
    empty_data.fmt = pcm16;

    const struct {
        const char* name;
        layout l;
    } seeds[] = {
        {"pcm8", with(pcm8, frames)},
        {"pcm16", with(pcm16, frames)},
        {"pcm16-stereo", with(pcm16_stereo, frames)},
        {"pcm32", with(pcm32, frames)},
        {"float", with(float_mono, frames)},
        {"float-stereo", with(float_stereo, frames)},
        {"alaw", with(alaw, frames, alaw_like)},
        {"mulaw", with(mulaw, frames, mulaw_like)},
        {"extensible-pcm16", with(extensible, frames)},
        {"pcm24", with(pcm24, frames)},
        {"extensible-pcm24", with(extensible24, frames)},
        {"odd-list-chunk", odd_list},
        {"data-size-zero", zero_size},
        {"data-past-end", past_end},
        {"no-samples", empty_data},
        {"rate-5hz", with(rate5, 40)},
        {"rate-10hz", with(rate10, 60)},
    };
    for (const auto& seed : seeds) {
        const std::string path = dir + "/" + seed.name + ".wav";
        if (!write(path, wav(seed.l))) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
