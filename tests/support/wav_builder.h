#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Little-endian byte writer for hand-made RIFF/WAVE layouts.
class byte_writer {
public:
    byte_writer& text(const std::string& s);
    byte_writer& u8(uint8_t v);
    byte_writer& u16(uint16_t v);
    byte_writer& u32(uint32_t v);
    byte_writer& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    byte_writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    byte_writer& f32(float v);
    byte_writer& bytes(const std::vector<uint8_t>& b);
    byte_writer& zeros(size_t n);
    const std::vector<uint8_t>& data() const { return buffer; }
    size_t size() const { return buffer.size(); }

private:
    std::vector<uint8_t> buffer;
};

// The fields of a "fmt " chunk. The defaults describe 16-bit mono PCM at 16 kHz.
struct wav_format {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 16000;
    uint16_t bits = 16;
    bool extensible = false;     // writes tag 0xFFFE and the 24-byte extension
    bool pcm_subformat = true;   // with extensible: PCM, else the IEEE float GUID
    uint32_t extra_fmt_bytes = 0; // body bytes beyond the fields (and the extension)
};

// A whole file: RIFF header, fmt chunk, optional chunks before "data", data.
struct wav_layout {
    wav_format format;
    std::vector<std::vector<uint8_t>> chunks_before_data; // complete chunks, pad included
    std::vector<uint8_t> data;
    bool data_size_zero = false;  // write 0 as the data chunk size
    uint32_t data_size_extra = 0; // claim this many more bytes than present
};

std::vector<uint8_t> build_wav(const wav_layout& layout);

// The parts one after another.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts);

// A complete chunk with its id, size and body, plus a pad byte for odd sizes.
std::vector<uint8_t> make_chunk(const std::string& id, const std::vector<uint8_t>& body);

// Sample data of the common formats.
std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples);
std::vector<uint8_t> pcm32_bytes(const std::vector<int32_t>& samples);
std::vector<uint8_t> float_bytes(const std::vector<float>& samples);

// Deterministic pseudo-random bytes, the same for the same seed.
std::vector<uint8_t> noise_bytes(size_t n, uint32_t seed);

// Mono 16-bit PCM file of the given samples.
std::vector<uint8_t> wav_pcm16(const std::vector<int16_t>& samples, uint32_t rate = 16000, uint16_t channels = 1);
// Mono 32-bit float file of the given samples.
std::vector<uint8_t> wav_float(const std::vector<float>& samples, uint32_t rate = 16000, uint16_t channels = 1);

// A file in a fresh temporary directory, removed with the object.
class temp_file {
public:
    explicit temp_file(const std::vector<uint8_t>& contents, const std::string& name = "input.wav");
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    const std::string& path() const { return file_path; }
    const std::string& dir() const { return dir_path; }
    // Makes the file `size` bytes long. The bytes added are a hole: they read
    // as zeros and take no disk, so a header can announce gigabytes of data.
    void extend_to(uint64_t size) const;

private:
    std::string dir_path;
    std::string file_path;
};
