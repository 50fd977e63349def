#include "audio_file.h"

#include "audiofile_error.h"
#include "membuf.h"
#include "sample_format.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace {

uint16_t le16(const char* p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

uint32_t le32(const char* p)
{
    return static_cast<uint32_t>(le16(p)) | (static_cast<uint32_t>(le16(p + 2)) << 16);
}

bool same_id(const char* bytes, const char* text)
{
    return std::memcmp(bytes, text, 4) == 0;
}

const unsigned char pcm_subformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint16_t tag_pcm = 1;
constexpr uint16_t tag_float = 3;
constexpr uint16_t tag_alaw = 6;
constexpr uint16_t tag_mulaw = 7;
constexpr uint16_t tag_extensible = 0xFFFE;

int32_t format_code(uint16_t tag, int32_t bits)
{
    switch (tag) {
    case tag_pcm:
        return bits == 8 ? sf_uint8 : bits == 16 ? sf_int16 : bits == 32 ? sf_int32 : sf_unsupported;
    case tag_float:
        return bits == 32 ? sf_float32 : sf_unsupported;
    case tag_alaw:
        return sf_alaw;
    case tag_mulaw:
        return sf_mulaw;
    default:
        return sf_unsupported;
    }
}

// Length of the input in bytes, or -1 when the stream cannot be measured
// (a failed stream, or one that cannot seek). The position is kept.
std::streamoff measure(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios_base::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    if (end == std::streampos(-1) || !in)
        return -1;
    return std::streamoff(end);
}

// A named pipe or socket would block the open, or could not be measured
// and skipped afterwards: such a path is refused like one that cannot be opened.
bool opens_without_blocking(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return true; // let the open itself report the failure
    return !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode);
}

} // namespace

uint32_t stream_size(std::istream& in)
{
    const std::streamoff length = measure(in);
    if (length < 0 || length > std::streamoff(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(length);
}

uint32_t read_bytes(std::istream& in, char* dst, uint32_t n)
{
    in.read(dst, n);
    return static_cast<uint32_t>(in.gcount());
}

audio_file_impl::audio_file_impl() = default;

audio_file_impl::~audio_file_impl() = default;

void audio_file_impl::close()
{
    stream.reset();
}

chunk_header audio_file_impl::read_chunk_header(std::istream& in)
{
    chunk_header header;
    char raw[8] = {};
    in.read(raw, sizeof raw);
    if (in.fail() || in.eof())
        throw audiofile_error(2);
    std::memcpy(header.id, raw, 4);
    header.size = le32(raw + 4);
    if (same_id(header.id, "data"))
        return header;
    // Not checked here: a skip past the end makes the next header read fail.
    in.seekg(std::streamoff(header.size) + (header.size & 1u), std::ios_base::cur);
    return header;
}

void audio_file_impl::parse_header()
{
    std::istream& in = *stream;
    if (in.fail())
        throw audiofile_error(2);

    char riff[12];
    in.read(riff, sizeof riff);
    if (in.gcount() != sizeof riff || in.bad())
        throw audiofile_error(2);
    if (!same_id(riff, "RIFF") || !same_id(riff + 8, "WAVE"))
        throw audiofile_error(1);

    char fmt[24];
    in.read(fmt, sizeof fmt);
    if (in.gcount() != sizeof fmt)
        throw audiofile_error(2);
    if (!same_id(fmt, "fmt "))
        throw audiofile_error(1);
    const uint32_t fmt_size = le32(fmt + 4);
    uint16_t tag = le16(fmt + 8);
    const int32_t header_channels = le16(fmt + 10);
    const int32_t header_rate = static_cast<int32_t>(le32(fmt + 12));
    const int32_t header_bits = le16(fmt + 22);

    uint32_t body_read = 16;
    if (tag == tag_extensible) {
        char extension[24];
        in.read(extension, sizeof extension);
        if (in.gcount() != sizeof extension)
            throw audiofile_error(2);
        if (std::memcmp(extension + 8, pcm_subformat, sizeof pcm_subformat) != 0)
            throw audiofile_error(1);
        tag = tag_pcm;
        body_read = 40;
    }
    if (fmt_size > body_read)
        in.seekg(std::streamoff(fmt_size - body_read) + (fmt_size & 1u), std::ios_base::cur);

    chunk_header chunk;
    do {
        chunk = read_chunk_header(in);
    } while (!same_id(chunk.id, "data"));

    // Lengths are measured in 64 bits: an input of 4 GiB or more must not
    // wrap into a short, silently wrong data size.
    const std::streamoff length = measure(in);
    const std::streamoff position = in.tellg();
    if (length < 0 || position < 0)
        throw audiofile_error(2); // an input that cannot seek cannot be measured
    const std::streamoff rest = length > position ? length - position : 0;
    const std::streamoff size = chunk.size == 0 ? rest : std::min<std::streamoff>(chunk.size, rest);
    if (size > std::streamoff(std::numeric_limits<uint32_t>::max()))
        throw audiofile_error(1); // more sample data than the format can describe

    // A frame must hold at least one byte, or the frame count would divide by zero.
    if (header_channels == 0 || header_bits < 8)
        throw audiofile_error(1);

    data_size = static_cast<uint32_t>(size);
    sample_rate = header_rate;
    channels = header_channels;
    bits = header_bits;
    format = format_code(tag, header_bits);
}

audio_file::audio_file(const std::string& file_name) : impl(new audio_file_impl)
{
    if (file_name.empty())
        throw std::runtime_error("Audio filename is empty.");
    auto file = std::make_unique<std::ifstream>();
    if (opens_without_blocking(file_name))
        file->open(file_name, std::ios_base::in | std::ios_base::binary);
    else
        file->setstate(std::ios_base::failbit);
    impl->stream = std::move(file);
    impl->parse_header();
}

audio_file::audio_file(const void* data, uint32_t size) : impl(new audio_file_impl)
{
    impl->stream = std::make_unique<imemstream>(data, size);
    impl->parse_header();
}

audio_file::~audio_file()
{
    impl->close();
}

int32_t audio_file::get_sample_rate() const
{
    return impl->sample_rate;
}

int32_t audio_file::get_channels() const
{
    return impl->channels;
}

uint32_t audio_file::get_frames() const
{
    const uint32_t bytes_per_sample = static_cast<uint32_t>(impl->bits) / 8;
    if (impl->channels <= 0 || bytes_per_sample == 0)
        return 0; // only a reader whose header was never parsed gets here
    return (impl->data_size / static_cast<uint32_t>(impl->channels)) / bytes_per_sample;
}

int audio_file::read_float(float* buf, uint32_t frames)
{
    return impl->read_float(buf, frames);
}

int audio_file::read_int16(short* buf, uint32_t frames)
{
    return impl->read_int16(buf, frames);
}

void audio_file::select_channel(int channel)
{
    impl->select_channel(channel);
}
