/*
 * Builds little-endian RIFF/WAVE byte images for tests and puts them in temporary files.
 * byte_writer appends fields through chained calls, and make_chunk and build_wav assemble those
 * fields into chunks and into a whole file from a wav_layout. The layout's flags let a test add an
 * extensible fmt chunk, extra fmt bytes, extra chunks, and a data size that disagrees with the
 * bytes present. The sample and noise helpers make data bodies, and temp_file keeps a file in its
 * own directory until it is destroyed.
 */
#include "wav_builder.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

byte_writer& byte_writer::text(const std::string& s)
{
    buffer.insert(buffer.end(), s.begin(), s.end());
    return *this;
}

byte_writer& byte_writer::u8(uint8_t v)
{
    buffer.push_back(v);
    return *this;
}

byte_writer& byte_writer::u16(uint16_t v)
{
    // The low byte comes first, so 0x1234 writes 34 12.
    return u8(static_cast<uint8_t>(v & 0xFF)).u8(static_cast<uint8_t>(v >> 8));
}

byte_writer& byte_writer::u32(uint32_t v)
{
    // 0x11223344 writes 44 33 22 11.
    return u16(static_cast<uint16_t>(v & 0xFFFF)).u16(static_cast<uint16_t>(v >> 16));
}

byte_writer& byte_writer::f32(float v)
{
    // The bit pattern is written unchanged, so 1.0f gives 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

byte_writer& byte_writer::bytes(const std::vector<uint8_t>& b)
{
    buffer.insert(buffer.end(), b.begin(), b.end());
    return *this;
}

byte_writer& byte_writer::zeros(size_t n)
{
    buffer.insert(buffer.end(), n, 0);
    return *this;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<uint8_t> make_chunk(const std::string& id, const std::vector<uint8_t>& body)
{
    byte_writer w;
    w.text(id).u32(static_cast<uint32_t>(body.size())).bytes(body);
    // The pad byte is not counted in the size field, so a 3-byte body gives 12 bytes with size 3.
    if (body.size() % 2 != 0)
        w.u8(0);
    return w.data();
}

std::vector<uint8_t> build_wav(const wav_layout& layout)
{
    const wav_format& f = layout.format;
    byte_writer fmt;
    fmt.u16(f.extensible ? 0xFFFE : f.tag).u16(f.channels).u32(f.rate);
    // Bytes per sample use integer division, so 2 channels of 16 bits give an alignment of 4 and a
    // byte rate of 16000 * 4 = 64000.
    const uint32_t block_align = f.channels * (f.bits / 8u);
    fmt.u32(f.rate * block_align).u16(static_cast<uint16_t>(block_align)).u16(f.bits);
    if (f.extensible) {
        // Extension size 22, valid bits equal to bits, and channel mask 0, followed by the 16-byte
        // subformat GUID.
        fmt.u16(22).u16(f.bits).u32(0);
        static const uint8_t pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        static const uint8_t ieee_float[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.bytes(std::vector<uint8_t>(f.pcm_subformat ? pcm : ieee_float, (f.pcm_subformat ? pcm : ieee_float) + 16));
    }
    // The zeros are added before make_chunk, so they are counted in the fmt chunk size.
    fmt.zeros(f.extra_fmt_bytes);

    byte_writer body;
    body.text("WAVE").bytes(make_chunk("fmt ", fmt.data()));
    for (const auto& chunk : layout.chunks_before_data)
        body.bytes(chunk);
    // The data chunk is written by hand rather than with make_chunk, so its size can be false and
    // odd-length data gets no pad byte; data_size_zero overrides data_size_extra.
    uint32_t data_size = static_cast<uint32_t>(layout.data.size()) + layout.data_size_extra;
    if (layout.data_size_zero)
        data_size = 0;
    body.text("data").u32(data_size).bytes(layout.data);

    byte_writer file;
    // The RIFF size covers "WAVE" and every chunk but not its own 8 bytes: four mono 16-bit
    // samples give 4 + 24 + 16 = 44, for a 52-byte file.
    file.text("RIFF").u32(static_cast<uint32_t>(body.size())).bytes(body.data());
    return file.data();
}

std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples)
{
    byte_writer w;
    for (int16_t s : samples)
        w.i16(s);
    return w.data();
}

std::vector<uint8_t> pcm32_bytes(const std::vector<int32_t>& samples)
{
    byte_writer w;
    for (int32_t s : samples)
        w.i32(s);
    return w.data();
}

std::vector<uint8_t> float_bytes(const std::vector<float>& samples)
{
    byte_writer w;
    for (float s : samples)
        w.f32(s);
    return w.data();
}

std::vector<uint8_t> noise_bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (auto& b : out) {
        // A linear congruential step whose top byte is taken, so a given seed always yields the
        // same bytes.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

std::vector<uint8_t> wav_pcm16(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels)
{
    wav_layout layout;
    layout.format.rate = rate;
    layout.format.channels = channels;
    layout.data = pcm16_bytes(samples);
    return build_wav(layout);
}

std::vector<uint8_t> wav_float(const std::vector<float>& samples, uint32_t rate, uint16_t channels)
{
    wav_layout layout;
    // Plain tag 3 for IEEE float, without the extensible form.
    layout.format.tag = 3;
    layout.format.bits = 32;
    layout.format.rate = rate;
    layout.format.channels = channels;
    layout.data = float_bytes(samples);
    return build_wav(layout);
}

temp_file::temp_file(const std::vector<uint8_t>& contents, const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrask-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern itself, and the result is the directory.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    dir_path = pattern;
    file_path = dir_path + "/" + name;
    std::ofstream out(file_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file_path);
}

void temp_file::extend_to(uint64_t size) const
{
    std::filesystem::resize_file(file_path, size);
}

temp_file::~temp_file()
{
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(dir_path, ignored);
}
