/*
 * Tests a WAV reader against hand-built byte inputs, each read both from a temporary file and from
 * a memory block. The small builders at the top assemble RIFF chunks whose sizes may disagree with
 * their contents. Tables of cases drive parameterized suites. Failing cases compare the code that
 * audiofile_error_code reports, where -1 means nothing was thrown, and opening cases compare
 * header fields, data size, frame count and the stream position left by parsing. A stream buffer
 * that reports any length and can refuse seeks reaches sizes beyond 32 bits and unseekable input.
 * Later tests cover bad paths, descriptor leaks and the free stream functions.
 */
#include "audio_file.h"
#include "audiofile_error.h"
#include "wav_builder.h"
#include "wav_source.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// The 16 subformat bytes written after the extension fields of an extensible fmt chunk built by
// hand.
const uint8_t pcm_guid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The size field counts the body plus the 4-byte form id, so a 36-byte body gives 40; the ids can
// be replaced to build headers the reader must refuse.
bytes_t riff(const bytes_t& body_after_wave, const char* riff_id = "RIFF", const char* wave_id = "WAVE")
{
    byte_writer w;
    w.text(riff_id).u32(static_cast<uint32_t>(body_after_wave.size() + 4)).text(wave_id).bytes(body_after_wave);
    return w.data();
}

// The 16 bytes of format fields, with byte rate and block align left as zeros
// (the reader ignores them).
bytes_t fmt_fields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    byte_writer w;
    w.u16(tag).u16(channels).u32(rate).u32(0).u16(0).u16(bits);
    return w.data();
}

// The claimed size is written as given and need not match the body, so tests can make data chunks
// that claim more or less than they hold.
bytes_t data_chunk(const bytes_t& body, uint32_t claimed_size)
{
    byte_writer w;
    w.text("data").u32(claimed_size).bytes(body);
    return w.data();
}

// Copies the first n bytes; n must not exceed b.size(), since the iterator is not checked.
bytes_t first(const bytes_t& b, size_t n)
{
    return bytes_t(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

// The default 8 zero data bytes give 4 frames at mono 16 bits, as the TagZero case expects.
bytes_t with_format(wav_format format, bytes_t data = bytes_t(8, 0))
{
    wav_layout layout;
    layout.format = format;
    layout.data = std::move(data);
    return build_wav(layout);
}

wav_format fmt(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 16000)
{
    wav_format f;
    f.tag = tag;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    return f;
}

// A "LIST" chunk that claims `size` bytes and holds `held`, between the
// format and a data chunk.
bytes_t with_list_claiming(uint32_t size, size_t held)
{
    // Only `held` zero bytes follow the claimed size, so a larger claim reaches past the fmt and
    // data chunks that follow.
    byte_writer list;
    list.text("LIST").u32(size).zeros(held);
    return riff(concat({make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)), list.data(), data_chunk({0, 0}, 2)}));
}

bytes_t plain_pcm16()
{
    // Four 16-bit samples after a 44-byte header, so the data starts at 44 and holds 8 bytes.
    return wav_pcm16({1, 2, 3, 4});
}

// ---------------------------------------------------------------------------
// Inputs that do not open, with their codes, from a file and from memory.

struct open_failure {
    const char* name;
    bytes_t (*make)();
    // The expected audiofile_error code; in these cases 2 comes from input that ends too early and
    // 1 from bytes that were read but hold the wrong content.
    long long code;
};

// Lets the test framework print a case by its name instead of dumping its fields.
void PrintTo(const open_failure& c, std::ostream* os)
{
    *os << c.name;
}

const open_failure open_failures[] = {
    {"Empty", [] { return bytes_t{}; }, 2},
    {"ElevenBytesOfAValidFile", [] { return first(plain_pcm16(), 11); }, 2},
    {"ElevenBytesOfText", [] { return bytes_t(11, 'x'); }, 2},
    {"RiffAndWaveOnly", [] { return first(plain_pcm16(), 12); }, 2},
    {"TwelveBytesNotRiff", [] { return bytes_t(12, 'x'); }, 1},
    {"BigEndianRifx", [] { auto b = plain_pcm16(); b[3] = 'X'; return b; }, 1},
    {"LowerCaseRiff", [] { auto b = plain_pcm16(); b[0] = 'r'; return b; }, 1},
    {"NotWave", [] { auto b = plain_pcm16(); std::memcpy(&b[8], "AVI ", 4); return b; }, 1},
    {"ListBeforeFmt",
     [] {
         return riff(concat({make_chunk("LIST", {1, 2, 3, 4}), make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)),
                          data_chunk({0, 0}, 2)}));
     },
     1},
    {"FmtWithoutTrailingBlank", [] { auto b = plain_pcm16(); b[15] = 0; return b; }, 1},
    // The 24 bytes from offset 12 are read before their id is looked at.
    {"EndsInsideFmtWithWrongId", [] { return concat({first(plain_pcm16(), 12), bytes_t{'J', 'U', 'N', 'K', 4, 0}}); }, 2},
    {"EndsInsideFmtFields", [] { return first(plain_pcm16(), 35); }, 2},
    {"EndsInsideExtension",
     [] {
         wav_format f = fmt(1, 2, 16);
         f.extensible = true;
         // An extensible fmt chunk holds 40 bytes, so its end is at 12 + 8 + 40 = 60; keeping 59
         // cuts its last byte.
         return first(with_format(f), 12 + 24 + 23);
     },
     2},
    {"ExtensibleFloatSubformat",
     [] {
         wav_format f = fmt(3, 1, 32);
         f.extensible = true;
         f.pcm_subformat = false;
         return with_format(f);
     },
     1},
    {"ExtensibleSubformatLastByteWrong",
     [] {
         wav_format f = fmt(1, 1, 16);
         f.extensible = true;
         auto b = with_format(f);
         // 12 + 8 + 39 is the last of the 40 fmt bytes, the last subformat byte; flipping its low
         // bit makes it unmatched.
         b[12 + 8 + 39] ^= 1;
         return b;
     },
     1},
    {"NoDataChunk", [] { return riff(make_chunk("fmt ", fmt_fields(1, 1, 8000, 16))); }, 2},
    {"NoDataChunkAfterOtherChunks",
     [] {
         return riff(concat({make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)), make_chunk("LIST", {1, 2, 3}),
                          make_chunk("fact", {0, 0, 0, 0})}));
     },
     2},
    {"DataIdInLowerCase",
     [] { return riff(concat({make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)), make_chunk("DATA", {1, 2})})); },
     2},
    {"DataHeaderCut", [] { return first(plain_pcm16(), 44 - 2); }, 2},
    {"ChunkReachesPastEnd", [] { return with_list_claiming(1000, 16); }, 2},
    {"ChunkSizeOf2To31", [] { return with_list_claiming(0x80000000u, 0); }, 2},
    {"ChunkSizeOfAllOnes", [] { return with_list_claiming(0xFFFFFFFFu, 0); }, 2},
    {"FmtSizeReachesPastEnd",
     [] {
         byte_writer f;
         f.text("fmt ").u32(1000).bytes(fmt_fields(1, 1, 8000, 16));
         return riff(concat({f.data(), data_chunk({0, 0}, 2)}));
     },
     2},
    // A frame of no bytes cannot be counted.
    {"ZeroChannels", [] { return with_format(fmt(1, 0, 16)); }, 1},
    {"ZeroBits", [] { return with_format(fmt(1, 1, 0)); }, 1},
    {"SevenBits", [] { return with_format(fmt(1, 2, 7)); }, 1},
    {"ALawOfFourBits", [] { return with_format(fmt(6, 1, 4)); }, 1},
    {"AdpcmOfFourBits", [] { return with_format(fmt(2, 1, 4)); }, 1},
    // The frame size is checked after the chunk walk, whose failure comes first.
    {"ZeroChannelsWithoutData", [] { return riff(make_chunk("fmt ", fmt_fields(1, 0, 8000, 16))); }, 2},
};

class OpenFailure : public ::testing::TestWithParam<std::tuple<open_failure, wav_source>> {};

TEST_P(OpenFailure, RaisesItsCode)
{
    const auto& [c, source] = GetParam();
    // The same bytes are given both to the reader and to the bare record's own header parse.
    EXPECT_EQ(audiofile_error_code([&] { opened_wav reader(source, c.make()); }), c.code);
    // The record's own parse gives the same code.
    EXPECT_EQ(audiofile_error_code([&] { parsed_record record(source, c.make()); }), c.code);
}

// Every failure case runs once per source, named by case and source.
INSTANTIATE_TEST_SUITE_P(Inputs, OpenFailure, ::testing::Combine(::testing::ValuesIn(open_failures), both_sources),
                         case_and_source_name<open_failure>);

// ---------------------------------------------------------------------------
// Inputs that open: the header fields, the data size and where the data starts.

struct header_case {
    const char* name;
    bytes_t (*make)();
    int32_t rate;
    int32_t channels;
    int32_t bits;
    // The format code the reader assigns; -1 marks a depth or tag it opens but does not support.
    int32_t format;
    uint32_t data_size;
    uint32_t frames;
    // For a plain 16-byte fmt chunk this is 12 + 24 + 8 = 44.
    std::streamoff data_offset; // where the stream stands after parsing
};

void PrintTo(const header_case& c, std::ostream* os)
{
    *os << c.name;
}

// size_zero writes 0 as the data size, and extra adds to the true data length in the written size.
bytes_t with_chunks(std::vector<bytes_t> chunks, bytes_t data, bool size_zero = false, uint32_t extra = 0)
{
    wav_layout layout;
    layout.chunks_before_data = std::move(chunks);
    layout.data = std::move(data);
    layout.data_size_zero = size_zero;
    layout.data_size_extra = extra;
    return build_wav(layout);
}

const header_case header_cases[] = {
    {"Pcm8", [] { return with_format(fmt(1, 1, 8, 8000), bytes_t(10, 128)); }, 8000, 1, 8, 1, 10, 10, 44},
    {"Pcm16StereoOddSize", [] { return wav_pcm16(std::vector<int16_t>(500, 7), 16000, 2); }, 16000, 2, 16, 0, 1000,
     250, 44},
    {"Pcm16Stereo1001Bytes", [] { return with_format(fmt(1, 2, 16), bytes_t(1001, 1)); }, 16000, 2, 16, 0, 1001, 250,
     44},
    {"Pcm32", [] { return with_format(fmt(1, 3, 32, 48000), bytes_t(24, 0)); }, 48000, 3, 32, 4, 24, 2, 44},
    // Unsupported bit depths open; their frames are counted by whole bytes.
    {"Pcm24Stereo", [] { return with_format(fmt(1, 2, 24), bytes_t(13, 0)); }, 16000, 2, 24, -1, 13, 2, 44},
    {"Pcm12CountsOneByte", [] { return with_format(fmt(1, 1, 12), bytes_t(5, 0)); }, 16000, 1, 12, -1, 5, 5, 44},
    {"Pcm64", [] { return with_format(fmt(1, 1, 64), bytes_t(16, 0)); }, 16000, 1, 64, -1, 16, 2, 44},
    {"Float32", [] { return wav_float({0.5f, -0.5f}, 22050); }, 22050, 1, 32, 6, 8, 2, 44},
    {"Float64", [] { return with_format(fmt(3, 1, 64), bytes_t(16, 0)); }, 16000, 1, 64, -1, 16, 2, 44},
    {"Float16", [] { return with_format(fmt(3, 1, 16), bytes_t(16, 0)); }, 16000, 1, 16, -1, 16, 8, 44},
    {"ALaw8", [] { return with_format(fmt(6, 1, 8, 8000), bytes_t(9, 0xD5)); }, 8000, 1, 8, 2, 9, 9, 44},
    {"ALaw16", [] { return with_format(fmt(6, 2, 16, 8000), bytes_t(9, 0xD5)); }, 8000, 2, 16, 2, 9, 2, 44},
    {"MuLaw8", [] { return with_format(fmt(7, 2, 8, 8000), bytes_t(9, 0xFF)); }, 8000, 2, 8, 3, 9, 4, 44},
    {"MuLaw16", [] { return with_format(fmt(7, 1, 16, 8000), bytes_t(9, 0xFF)); }, 8000, 1, 16, 3, 9, 4, 44},
    {"TagAdpcm", [] { return with_format(fmt(2, 1, 8)); }, 16000, 1, 8, -1, 8, 8, 44},
    {"TagZero", [] { return with_format(fmt(0, 1, 16)); }, 16000, 1, 16, -1, 8, 4, 44},
    {"TagMpeg", [] { return with_format(fmt(0x55, 1, 16)); }, 16000, 1, 16, -1, 8, 4, 44},
    {"TagAllOnes", [] { return with_format(fmt(0xFFFF, 1, 16)); }, 16000, 1, 16, -1, 8, 4, 44},
    {"ExtensiblePcm16",
     [] {
         wav_format f = fmt(1, 2, 16);
         f.extensible = true;
         return with_format(f);
     },
     16000, 2, 16, 0, 8, 2, 12 + 8 + 40 + 8},
    // 24 valid bits in 32-bit containers: the container size decides.
    {"ExtensiblePcm32With24ValidBits",
     [] {
         byte_writer f;
         // The extension holds 16 + 2 + 2 + 4 + 16 = 40 bytes, so the data starts at 12 + 8 + 40 +
         // 8 = 68, and 12 bytes of 4-byte frames give 3.
         f.bytes(fmt_fields(0xFFFE, 1, 44100, 32)).u16(22).u16(24).u32(4);
         f.bytes(bytes_t(pcm_guid, pcm_guid + 16));
         return riff(concat({make_chunk("fmt ", f.data()), data_chunk(bytes_t(12, 0), 12)}));
     },
     44100, 1, 32, 4, 12, 3, 68},
    {"ExtensiblePcm24",
     [] {
         wav_format f = fmt(1, 1, 24);
         f.extensible = true;
         return with_format(f, bytes_t(9, 0));
     },
     16000, 1, 24, -1, 9, 3, 68},
    {"ExtensibleWithTrailingFmtBytes",
     [] {
         wav_format f = fmt(1, 1, 16);
         f.extensible = true;
         f.extra_fmt_bytes = 2;
         return with_format(f);
     },
     16000, 1, 16, 0, 8, 4, 12 + 8 + 42 + 8},
    // Tag 3 with an empty extension (18 bytes) and a "fact" chunk whose count is ignored.
    {"Fmt18AndFact",
     [] {
         byte_writer f;
         f.bytes(fmt_fields(3, 1, 8000, 32)).u16(0);
         // The fact chunk of 8 + 4 bytes sits between the 18-byte fmt chunk and the data header,
         // giving offset 12 + 26 + 12 + 8 = 58.
         return riff(concat({make_chunk("fmt ", f.data()), make_chunk("fact", {0xFF, 0xFF, 0, 0}),
                          data_chunk(bytes_t(8, 0), 8)}));
     },
     8000, 1, 32, 6, 8, 2, 12 + 8 + 18 + 12 + 8},
    {"OddFmtSizeWithPad",
     [] {
         wav_format f = fmt(1, 1, 16);
         // An odd fmt body of 17 bytes is followed by one pad byte, which the walk must skip to
         // land at 46.
         f.extra_fmt_bytes = 1;
         return with_format(f);
     },
     16000, 1, 16, 0, 8, 4, 12 + 8 + 17 + 1 + 8},
    // A fmt size below the 16 bytes read skips nothing: the walk starts behind them.
    {"FmtSizeBelowFields",
     [] {
         byte_writer f;
         // The fmt size says 14 while 16 field bytes follow; the walk goes on after all 16, so the
         // data header still ends at 44.
         f.text("fmt ").u32(14).bytes(fmt_fields(1, 1, 8000, 16));
         return riff(concat({f.data(), data_chunk(bytes_t(4, 0), 4)}));
     },
     8000, 1, 16, 0, 4, 2, 44},
    {"OddListChunkWithPad",
     [] { return with_chunks({make_chunk("LIST", bytes_t(13, 'L'))}, bytes_t(6, 0)); }, 16000, 1, 16, 0, 6, 3,
     12 + 24 + 8 + 14 + 8},
    {"ManyChunksBeforeData",
     [] { return with_chunks(std::vector<bytes_t>(40, make_chunk("junk", bytes_t(3, 0))), bytes_t(6, 0)); }, 16000,
     1, 16, 0, 6, 3, 44 + 40 * 12},
    {"RiffSizeIgnored",
     [] {
         auto b = plain_pcm16();
         // Clears the RIFF size field; the data is still found and sized.
         b[4] = b[5] = b[6] = b[7] = 0;
         return b;
     },
     16000, 1, 16, 0, 8, 4, 44},
    {"RateAbove2To31IsSigned", [] { return with_format(fmt(1, 1, 16, 3000000000u)); }, -1294967296, 1, 16, 0, 8, 4,
     44},
    // Data sizes: 0 means the rest (chunks behind the data included); a
    // larger size is cut to the rest.
    {"DataSizeZeroTakesTheRest",
     [] { return concat({with_chunks({}, bytes_t(6, 0), true), make_chunk("LIST", bytes_t(4, 0))}); }, 16000, 1, 16, 0,
     18, 9, 44},
    {"DataSizeBeyondTheEnd", [] { return with_chunks({}, bytes_t(6, 0), false, 1000); }, 16000, 1, 16, 0, 6, 3, 44},
    {"DataSizeShorterThanTheRest",
     [] { return concat({with_chunks({}, bytes_t(6, 0)), make_chunk("LIST", bytes_t(4, 0))}); }, 16000, 1, 16, 0, 6, 3,
     44},
    {"DataHeaderAtTheEnd", [] { return with_chunks({}, {}); }, 16000, 1, 16, 0, 0, 0, 44},
    {"DataHeaderAtTheEndSizeZero", [] { return with_chunks({}, {}, true); }, 16000, 1, 16, 0, 0, 0, 44},
};

class HeaderParse : public ::testing::TestWithParam<std::tuple<header_case, wav_source>> {};

TEST_P(HeaderParse, RecordFields)
{
    const auto& [c, source] = GetParam();
    parsed_record record(source, c.make());
    EXPECT_EQ(record->sample_rate, c.rate);
    EXPECT_EQ(record->channels, c.channels);
    EXPECT_EQ(record->bits, c.bits);
    EXPECT_EQ(record->format, c.format);
    EXPECT_EQ(record->data_size, c.data_size);
    // A freshly parsed record has channel -1.
    EXPECT_EQ(record->channel, -1);
    ASSERT_TRUE(record->stream);
    EXPECT_TRUE(record->stream->good());
    // Parsing must leave the stream good and standing on the first data byte.
    EXPECT_EQ(std::streamoff(record->stream->tellg()), c.data_offset);
}

TEST_P(HeaderParse, ReaderAccessors)
{
    const auto& [c, source] = GetParam();
    opened_wav reader(source, c.make());
    EXPECT_EQ(reader->get_sample_rate(), c.rate);
    EXPECT_EQ(reader->get_channels(), c.channels);
    EXPECT_EQ(reader->get_frames(), c.frames);
    // The second call must give the same count as the first.
    EXPECT_EQ(reader->get_frames(), c.frames) << "the count is computed again, not consumed";
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeaderParse, ::testing::Combine(::testing::ValuesIn(header_cases), both_sources),
                         case_and_source_name<header_case>);

// ---------------------------------------------------------------------------
// The reader starts at the first data byte, behind skipped chunks.

class ReaderSource : public ::testing::TestWithParam<wav_source> {};

TEST_P(ReaderSource, FirstReadStartsAtTheData)
{
    // Chunk bodies that would decode as loud samples if they were read as data.
    const bytes_t file = with_chunks({make_chunk("LIST", bytes_t(13, 0x7F)), make_chunk("fact", {0x7F, 0x7F, 0, 0})},
                                     pcm16_bytes({1000, -2000, 3000}));
    opened_wav reader(GetParam(), file);
    ASSERT_EQ(reader->get_frames(), 3u);
    float samples[3] = {};
    // Three 16-bit samples return 6, and each sample is scaled by 1/32768.
    EXPECT_EQ(reader->read_float(samples, 3), 6);
    EXPECT_EQ(samples[0], 1000.0f / 32768.0f);
    EXPECT_EQ(samples[1], -2000.0f / 32768.0f);
    EXPECT_EQ(samples[2], 3000.0f / 32768.0f);
}

TEST_P(ReaderSource, SameBytesSameReading)
{
    // The other source over the same bytes reads the same samples.
    std::vector<int16_t> values;
    // 3001 samples over 3 channels are 6002 bytes, so 1000 whole frames and one sample left over.
    for (int i = 0; i < 3001; ++i)
        values.push_back(static_cast<int16_t>(i * 97 - 30000));
    const bytes_t file = wav_pcm16(values, 11025, 3);
    opened_wav a(GetParam(), file);
    // Reads the same bytes through the other source for comparison.
    opened_wav b(GetParam() == wav_source::file ? wav_source::memory : wav_source::file, file);
    ASSERT_EQ(a->get_frames(), 1000u);
    ASSERT_EQ(a->get_frames(), b->get_frames());
    std::vector<float> sa(1000), sb(1000);
    EXPECT_EQ(a->read_float(sa.data(), 1000), b->read_float(sb.data(), 1000));
    EXPECT_EQ(sa, sb);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReaderSource, both_sources, source_param_name);

// ---------------------------------------------------------------------------
// Paths that cannot be read.

TEST(AudioFilePath, EmptyNameIsMisuse)
{
    // Handlers are tried in order, so an audiofile_error is caught by the first handler before the
    // std::runtime_error handler is reached.
    try {
        audio_file reader{std::string()};
        FAIL() << "no exception";
    } catch (const audiofile_error&) {
        FAIL() << "an empty name is not a bad file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Audio filename is empty.");
    }
}

TEST(AudioFilePath, MissingFileIsAReadError)
{
    // The temporary file is made only for its directory, in which no absent.wav exists.
    temp_file dir_holder({});
    EXPECT_EQ(audiofile_error_code([&] { audio_file reader(dir_holder.dir() + "/absent.wav"); }), 2);
}

TEST(AudioFilePath, DirectoryIsAReadError)
{
    temp_file dir_holder({});
    EXPECT_EQ(audiofile_error_code([&] { audio_file reader(dir_holder.dir()); }), 2);
}

TEST(AudioFilePath, UnreadableFileIsAReadError)
{
    // Permission bits do not stop the root user, so the test would not see a failure.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    temp_file file(plain_pcm16());
    ASSERT_EQ(::chmod(file.path().c_str(), 0), 0);
    EXPECT_EQ(audiofile_error_code([&] { audio_file reader(file.path()); }), 2);
}

TEST(AudioFilePath, NamedPipeIsRefusedWithoutBlocking)
{
    temp_file dir_holder({});
    const std::string fifo = dir_holder.dir() + "/pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe without a writer would block: run the constructor aside
    // and, should it hang, release it by opening the writing end.
    auto result = std::async(std::launch::async, [&] {
        return audiofile_error_code([&] { audio_file reader(fifo); });
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A non-blocking open of the writing end succeeds only when a reader is waiting, which
        // releases a constructor blocked in its open; otherwise the call fails and nothing is
        // closed.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        // Waits for the task so that it ends before the pipe path it refers to goes out of scope.
        result.wait();
        FAIL() << "the constructor blocked on the named pipe";
    }
    EXPECT_EQ(result.get(), 2);
}

// Counts entries in /proc/self/fd, including the fixed entries and the directory's own descriptor,
// which cancel when two counts are compared; returns 0 if the directory cannot be opened.
int open_descriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(AudioFilePath, FailedOpenLeavesNoFileOpen)
{
    // Zero channels fail with 1 after the file has been opened, so a leak would show in the count.
    temp_file bad(with_format(fmt(1, 0, 16)));
    const int before = open_descriptors();
    EXPECT_EQ(audiofile_error_code([&] { audio_file reader(bad.path()); }), 1);
    EXPECT_EQ(open_descriptors(), before);
}

TEST(AudioFilePath, DestructionClosesTheFile)
{
    temp_file good(plain_pcm16());
    const int before = open_descriptors();
    {
        audio_file reader(good.path());
        // While the reader lives it holds exactly one more descriptor.
        EXPECT_EQ(open_descriptors(), before + 1);
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST(AudioFileMemory, NullBlockOfSizeZeroIsAReadError)
{
    EXPECT_EQ(audiofile_error_code([] { audio_file reader(nullptr, 0); }), 2);
}

TEST(AudioFileMemory, ReadsTheBlockInPlace)
{
    // The samples are read from the caller's block when the frames are read,
    // not copied when the reader is made.
    bytes_t file = wav_pcm16({100, 200});
    audio_file reader(file.data(), static_cast<uint32_t>(file.size()));
    // Little-endian 0x012C is 300, written over the first sample after the 44-byte header.
    file[44] = 0x2C; // first sample becomes 300
    file[45] = 0x01;
    float samples[2] = {};
    EXPECT_EQ(reader.read_float(samples, 2), 4);
    EXPECT_EQ(samples[0], 300.0f / 32768.0f);
    EXPECT_EQ(samples[1], 200.0f / 32768.0f);
}

// ---------------------------------------------------------------------------
// Inputs beyond the 32-bit sizes and inputs that cannot seek, through a stream
// buffer that holds a short header and reports whatever length it is given.

class sized_buf : public std::streambuf {
public:
    // The get area covers only the header; the reported length is used only for seeks from the
    // end.
    sized_buf(bytes_t header, long long length, bool seekable)
        : bytes(std::move(header)), length(length), seekable(seekable)
    {
        char* p = reinterpret_cast<char*>(bytes.data());
        setg(p, p, p + bytes.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        // An unseekable buffer refuses every seek and tell with -1.
        if (!seekable)
            return pos_type(off_type(-1));
        char* p = reinterpret_cast<char*>(bytes.data());
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::end ? length : position();
        const off_type target = base + off;
        if (target < 0)
            return pos_type(off_type(-1));
        // For a target beyond the header, the get pointer stays at the header's end and the excess
        // is kept in `beyond`, so a 44-byte header sought to 100 keeps 56.
        beyond = target > off_type(bytes.size()) ? target - off_type(bytes.size()) : 0;
        // Reads after such a seek find no bytes, since the get area is exhausted.
        setg(p, p + std::min<off_type>(target, off_type(bytes.size())), p + bytes.size());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    // The reported position is the get pointer's offset plus the excess, which gives back the last
    // target.
    off_type position() const { return (gptr() - eback()) + beyond; }

    bytes_t bytes;
    long long length;
    bool seekable;
    off_type beyond = 0;
};

class sized_stream : public std::istream {
public:
    // The base gets a null buffer because the member is built after it; rdbuf then attaches the
    // member and clears the bad state the null buffer set.
    sized_stream(bytes_t header, long long length, bool seekable = true)
        : std::istream(nullptr), buf(std::move(header), length, seekable)
    {
        rdbuf(&buf);
    }

private:
    sized_buf buf;
};

bytes_t header_with_data_size(uint32_t data_size)
{
    // Ends at the data header with no data bytes, so the header is 44 bytes and the data size is
    // written as given.
    return riff(concat({make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)), data_chunk({}, data_size)}));
}

constexpr long long four_gib = 1LL << 32;

struct long_input_case {
    const char* name;
    uint32_t data_size; // as written in the header
    long long rest;     // bytes from the first data byte to the end
    long long code;     // -1: opens
    uint32_t expected_size;
};

void PrintTo(const long_input_case& c, std::ostream* os)
{
    *os << c.name;
}

class LongInput : public ::testing::TestWithParam<long_input_case> {};

TEST_P(LongInput, DataSizeFitsOrIsRefused)
{
    const long_input_case& c = GetParam();
    const bytes_t header = header_with_data_size(c.data_size);
    audio_file_impl record;
    record.stream = std::make_unique<sized_stream>(header, static_cast<long long>(header.size()) + c.rest);
    // Only the header parse runs on the record, over a stream whose reported end lies `rest` bytes
    // after the header.
    EXPECT_EQ(audiofile_error_code([&] { record.parse_header(); }), c.code);
    if (c.code == -1) {
        EXPECT_EQ(record.data_size, c.expected_size);
        EXPECT_EQ(std::streamoff(record.stream->tellg()), std::streamoff(header.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LongInput,
    ::testing::Values(long_input_case{"RestOf4GiBWithSizeZero", 0, four_gib, 1, 0},
                      long_input_case{"RestFar4GiBWithSizeZero", 0, 5 * four_gib + 3, 1, 0},
                      long_input_case{"RestJustBelow4GiBWithSizeZero", 0, four_gib - 1, -1, 0xFFFFFFFFu},
                      long_input_case{"SizeGivenAndLongerRest", 1000, four_gib + 10, -1, 1000},
                      long_input_case{"LargestSizeAndLongerRest", 0xFFFFFFFFu, four_gib + 10, -1, 0xFFFFFFFFu}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongInput, StreamSizeDoesNotWrap)
{
    sized_stream in(bytes_t(8, 0), four_gib + 5);
    // A length beyond 32 bits clamps to the largest value, while 2^32 − 2 comes back as it is.
    EXPECT_EQ(stream_size(in), std::numeric_limits<uint32_t>::max());
    sized_stream fits(bytes_t(8, 0), four_gib - 2);
    EXPECT_EQ(stream_size(fits), 0xFFFFFFFEu);
}

TEST(UnseekableInput, CannotBeMeasuredIsAReadError)
{
    // Nothing to skip before the data, so only the measurement needs a seek.
    audio_file_impl record;
    // The data header directly follows fmt, so the only seek is the one that measures the stream,
    // and its failure gives 2.
    record.stream = std::make_unique<sized_stream>(header_with_data_size(4), 100, false);
    EXPECT_EQ(audiofile_error_code([&] { record.parse_header(); }), 2);
}

TEST(UnseekableInput, ChunkThatCannotBeSkippedIsAReadError)
{
    const bytes_t header =
        riff(concat({make_chunk("fmt ", fmt_fields(1, 1, 8000, 16)), make_chunk("LIST", {1, 2}), data_chunk({}, 4)}));
    audio_file_impl record;
    record.stream = std::make_unique<sized_stream>(header, 100, false);
    EXPECT_EQ(audiofile_error_code([&] { record.parse_header(); }), 2);
}

// ---------------------------------------------------------------------------
// The free functions over streams, on both kinds of stream.

class StreamFunctions : public ::testing::TestWithParam<wav_source> {};

TEST_P(StreamFunctions, StreamSizeKeepsThePosition)
{
    source_stream in(GetParam(), bytes_t(100, 9));
    EXPECT_EQ(stream_size(*in), 100u);
    // Measuring goes to the end and back, so the position is kept at 0 and then at 37.
    EXPECT_EQ(std::streamoff((*in).tellg()), 0);
    (*in).seekg(37);
    EXPECT_EQ(stream_size(*in), 100u);
    EXPECT_EQ(std::streamoff((*in).tellg()), 37);
    EXPECT_TRUE((*in).good());
}

TEST_P(StreamFunctions, ReadBytesReportsWhatArrived)
{
    bytes_t block(10);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    source_stream in(GetParam(), block);
    char out[16];
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(read_bytes(*in, out, 4), 4u);
    EXPECT_TRUE((*in).good());
    // Of 12 bytes asked, only the 6 left arrive, and the short read sets eof and fail.
    EXPECT_EQ(read_bytes(*in, out + 4, 12), 6u);
    EXPECT_TRUE((*in).eof());
    EXPECT_TRUE((*in).fail());
    EXPECT_EQ(std::memcmp(out, block.data(), 10), 0);
    // Bytes past those that arrived stay as they were.
    EXPECT_EQ(out[10], 0x55);
    EXPECT_EQ(read_bytes(*in, out, 4), 0u) << "a failed stream delivers nothing";
    EXPECT_EQ(read_bytes(*in, out, 0), 0u);
}

TEST_P(StreamFunctions, ChunkHeaderSkipsBodyAndPad)
{
    source_stream in(GetParam(), concat({make_chunk("LIST", {'a', 'b', 'c'}), data_chunk({1, 2}, 77)}));
    audio_file_impl record;
    const chunk_header list = record.read_chunk_header(*in);
    EXPECT_EQ(std::string(list.id, 4), "LIST");
    EXPECT_EQ(list.size, 3u);
    // 8 header bytes, 3 body bytes and 1 pad byte leave the stream at 12.
    EXPECT_EQ(std::streamoff((*in).tellg()), 12);
    const chunk_header data = record.read_chunk_header(*in);
    EXPECT_EQ(std::string(data.id, 4), "data");
    EXPECT_EQ(data.size, 77u);
    // The data header's 8 bytes end at 20; its claimed 77 bytes are not skipped.
    EXPECT_EQ(std::streamoff((*in).tellg()), 20) << "the data chunk's body is not skipped";
}

TEST_P(StreamFunctions, ChunkHeaderEndingTheInputIsRead)
{
    source_stream in(GetParam(), data_chunk({}, 0));
    audio_file_impl record;
    const chunk_header data = record.read_chunk_header(*in);
    EXPECT_EQ(std::string(data.id, 4), "data");
    EXPECT_EQ(data.size, 0u);
    // A header that ends exactly at the end of the input is read without failure.
    EXPECT_FALSE((*in).fail());
}

TEST_P(StreamFunctions, ChunkHeaderCutShortOrAfterFailure)
{
    audio_file_impl record;
    source_stream cut(GetParam(), {'d', 'a', 't', 'a', 1, 0, 0});
    // 7 bytes are one short of a header, so reading it gives 2.
    EXPECT_EQ(audiofile_error_code([&] { record.read_chunk_header(*cut); }), 2);

    source_stream failed(GetParam(), data_chunk({}, 4));
    (*failed).setstate(std::ios_base::failbit);
    // A stream already failed gives 2 even though a whole header is there.
    EXPECT_EQ(audiofile_error_code([&] { record.read_chunk_header(*failed); }), 2);

    // A skip past the end is not checked itself; the next header read fails.
    source_stream far(GetParam(), [] {
        byte_writer w;
        // The LIST claims 500 bytes but holds 4, so the following data header lies inside the
        // skipped range.
        w.text("LIST").u32(500).zeros(4).text("data").u32(0);
        return w.data();
    }());
    EXPECT_NO_THROW(record.read_chunk_header(*far));
    EXPECT_EQ(audiofile_error_code([&] { record.read_chunk_header(*far); }), 2);
}

INSTANTIATE_TEST_SUITE_P(Sources, StreamFunctions, both_sources, source_param_name);

} // namespace
