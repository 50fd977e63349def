#include "audio_file.h"
#include "audiofile_error.h"
#include "membuf.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<char> numbered_block(size_t size)
{
    std::vector<char> block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>(i + 1);
    return block;
}

// A one-byte read that must deliver nothing: the target stays untouched and
// the stream ends at its end, failed.
void expect_nothing_read(std::istream& in)
{
    char c = 'x';
    in.read(&c, 1);
    EXPECT_EQ(in.gcount(), 0);
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());
}

class ImemstreamOf100Bytes : public ::testing::Test {
protected:
    std::vector<char> block = numbered_block(100);
    imemstream in{block.data(), 100};
};

TEST_F(ImemstreamOf100Bytes, StartsGoodAtPositionZero)
{
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(0));
    EXPECT_EQ(in.get(), 1);
}

TEST_F(ImemstreamOf100Bytes, SeekToZeroFromEndReportsTheSize)
{
    in.seekg(0, std::ios_base::end);
    EXPECT_EQ(in.tellg(), std::streampos(100));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST_F(ImemstreamOf100Bytes, SeekByZeroFromCurrentKeepsThePosition)
{
    in.seekg(17);
    in.seekg(0, std::ios_base::cur);
    EXPECT_EQ(in.tellg(), std::streampos(17));
    EXPECT_EQ(in.get(), 18);
    in.seekg(-10, std::ios_base::cur);
    EXPECT_EQ(in.tellg(), std::streampos(8));
}

TEST_F(ImemstreamOf100Bytes, ReadPastTheEndDeliversTheRestAndFails)
{
    in.seekg(30);
    std::vector<char> out(80, 0);
    in.read(out.data(), 80);
    EXPECT_EQ(in.gcount(), 70);
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(std::vector<char>(out.begin(), out.begin() + 70), std::vector<char>(block.begin() + 30, block.end()));
    EXPECT_EQ(out[70], 0);
}

TEST_F(ImemstreamOf100Bytes, PositionPastTheEndIsKeptAndReadsNothing)
{
    in.seekg(150);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(150));
    // Relative seeks start from the position past the end, not from the end.
    EXPECT_EQ(in.rdbuf()->pubseekoff(-60, std::ios_base::cur, std::ios_base::in), std::streampos(90));
    in.seekg(150);
    expect_nothing_read(in);

    // A seek back into the block reads again.
    in.clear();
    in.seekg(20);
    EXPECT_EQ(in.get(), 21);
}

TEST_F(ImemstreamOf100Bytes, NegativePositionFailsAndKeepsThePosition)
{
    in.seekg(40);
    in.seekg(-1);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(in.tellg(), std::streampos(40));

    in.seekg(-101, std::ios_base::end);
    EXPECT_TRUE(in.fail());
    in.clear();
    in.seekg(-41, std::ios_base::cur);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(in.get(), 41);
}

TEST_F(ImemstreamOf100Bytes, OffsetsBeyondSixtyFourBitsFail)
{
    std::streambuf& buf = *in.rdbuf();
    const std::streamoff huge = std::numeric_limits<std::streamoff>::max();
    ASSERT_EQ(buf.pubseekoff(huge, std::ios_base::beg, std::ios_base::in), std::streampos(huge));
    EXPECT_EQ(buf.pubseekoff(1, std::ios_base::cur, std::ios_base::in), std::streampos(-1));
    EXPECT_EQ(buf.pubseekoff(huge, std::ios_base::end, std::ios_base::in), std::streampos(-1));
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(huge));
}

// One operation of a stream or of its buffer, as a test sequence names it.
enum class op {
    seek_beg, seek_cur, seek_end, // seekg(arg, direction)
    tell,                         // tellg()
    get, peek, unget, putback,    // putback(arg)
    read, ignore,                 // read(arg bytes), ignore(arg)
    clear,
    sgetc, sbumpc, sungetc, sputbackc // on rdbuf(); sputbackc(arg)
};

struct step {
    op what;
    std::streamoff arg = 0;
};

// What one step left behind: the value it returned, the bytes it delivered,
// gcount and the state bits.
struct outcome {
    long long value = 0;
    std::string bytes;
    std::streamsize count = 0;
    std::ios_base::iostate state = std::ios_base::goodbit;

    bool operator==(const outcome& o) const
    {
        return value == o.value && bytes == o.bytes && count == o.count && state == o.state;
    }
};

std::ostream& operator<<(std::ostream& out, const outcome& o)
{
    return out << "value " << o.value << ", " << o.bytes.size() << " bytes, gcount " << o.count << ", state "
               << o.state;
}

outcome perform(std::istream& in, const step& s)
{
    outcome o;
    std::streambuf& buf = *in.rdbuf();
    const char byte = static_cast<char>(s.arg);
    switch (s.what) {
    case op::seek_beg: in.seekg(s.arg, std::ios_base::beg); break;
    case op::seek_cur: in.seekg(s.arg, std::ios_base::cur); break;
    case op::seek_end: in.seekg(s.arg, std::ios_base::end); break;
    case op::tell: o.value = in.tellg(); break;
    case op::get: o.value = in.get(); break;
    case op::peek: o.value = in.peek(); break;
    case op::unget: in.unget(); break;
    case op::putback: in.putback(byte); break;
    case op::read: {
        std::string target(static_cast<size_t>(s.arg), '\0');
        in.read(target.data(), s.arg);
        o.bytes = target.substr(0, static_cast<size_t>(in.gcount()));
        break;
    }
    case op::ignore: in.ignore(s.arg); break;
    case op::clear: in.clear(); break;
    case op::sgetc: o.value = buf.sgetc(); break;
    case op::sbumpc: o.value = buf.sbumpc(); break;
    // On success a buffer may return any value but EOF here, so only that
    // distinction is compared; the byte it made current shows in the next step.
    case op::sungetc: o.value = buf.sungetc() == std::char_traits<char>::eof() ? -1 : 0; break;
    case op::sputbackc: o.value = buf.sputbackc(byte); break;
    }
    o.count = in.gcount();
    o.state = in.rdstate();
    return o;
}

struct sequence {
    const char* name;
    std::vector<step> steps;
};

void PrintTo(const sequence& s, std::ostream* out)
{
    *out << s.name;
}

class LikeAFileStream : public ::testing::TestWithParam<sequence> {};

// The same bytes behind a file stream and a memory stream: every step of a
// sequence must leave both alike.
TEST_P(LikeAFileStream, StepByStep)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const temp_file file(bytes, "bytes.bin");
    std::ifstream on_disk(file.path(), std::ios_base::binary);
    ASSERT_TRUE(on_disk.is_open());
    imemstream in_memory(bytes.data(), static_cast<uint32_t>(bytes.size()));

    const std::vector<step>& steps = GetParam().steps;
    for (size_t k = 0; k < steps.size(); ++k) {
        const outcome expected = perform(on_disk, steps[k]);
        EXPECT_EQ(perform(in_memory, steps[k]), expected) << "step " << k;
    }
}

// Byte i of the 100-byte input is i. Positions past the end follow the
// file stream; inside the input (its end included) putting back the byte
// before keeps working. A failed putback past the end is followed by a seek
// to a fixed position or by reads only: the file stream moves its position
// back by one there, while the memory stream keeps the position it was given.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LikeAFileStream,
    ::testing::Values(
        sequence{"UngetPastTheEnd", {{op::seek_beg, 150}, {op::unget}, {op::get}}},
        sequence{"PutbackPastTheEnd", {{op::seek_beg, 150}, {op::putback, 99}, {op::read, 4}}},
        sequence{"SungetcPastTheEnd", {{op::seek_beg, 150}, {op::sungetc}, {op::sgetc}, {op::sbumpc}}},
        sequence{"SputbackcPastTheEnd", {{op::seek_beg, 101}, {op::sputbackc, 100}, {op::sgetc}, {op::sbumpc}}},
        sequence{"UngetAfterASeekFromTheEnd", {{op::seek_end, 7}, {op::unget}, {op::read, 3}}},
        sequence{"UngetAfterAPositionQuery", {{op::seek_beg, 150}, {op::tell}, {op::unget}, {op::get}}},
        sequence{"ReadsPastTheEndDeliverNothing",
                 {{op::seek_beg, 150}, {op::peek}, {op::clear}, {op::ignore, 5}, {op::clear}, {op::read, 10},
                  {op::clear}, {op::get}, {op::clear}, {op::sgetc}, {op::sbumpc}}},
        sequence{"PositionQueriesPastTheEnd",
                 {{op::seek_beg, 150}, {op::tell}, {op::seek_cur, 0}, {op::tell}, {op::get}, {op::tell},
                  {op::clear}, {op::tell}}},
        sequence{"BackIntoTheBlockByTheCurrentPosition",
                 {{op::seek_beg, 150}, {op::seek_cur, -60}, {op::tell}, {op::get}, {op::unget}, {op::get},
                  {op::seek_cur, 70}, {op::seek_cur, -50}, {op::tell}, {op::unget}, {op::get}}},
        sequence{"BackIntoTheBlockFromTheEnd",
                 {{op::seek_end, 20}, {op::seek_end, -1}, {op::get}, {op::unget}, {op::get}, {op::get}}},
        sequence{"BackIntoTheBlockAfterAFailedUnget",
                 {{op::seek_beg, 150}, {op::unget}, {op::clear}, {op::seek_beg, 10}, {op::tell}, {op::get}}},
        sequence{"UngetAndPutbackAtTheEnd",
                 {{op::seek_beg, 100}, {op::unget}, {op::tell}, {op::get}, {op::putback, 99}, {op::get}, {op::get},
                  {op::clear}, {op::sungetc}, {op::sbumpc}, {op::sputbackc, 99}, {op::sbumpc}}},
        sequence{"UngetAfterReadingBeyondTheEnd",
                 {{op::read, 120}, {op::unget}, {op::clear}, {op::unget}, {op::get}, {op::ignore, 200},
                  {op::clear}, {op::putback, 99}, {op::tell}, {op::get}}},
        sequence{"UngetAtTheStart", {{op::unget}, {op::clear}, {op::sungetc}, {op::get}, {op::unget}, {op::get}}},
        sequence{"InsideTheBlock",
                 {{op::seek_beg, 30}, {op::get}, {op::get}, {op::unget}, {op::unget}, {op::peek}, {op::putback, 29},
                  {op::tell}, {op::sbumpc}, {op::sputbackc, 29}, {op::read, 5}, {op::ignore, 3}, {op::tell}}}),
    [](const ::testing::TestParamInfo<sequence>& info) { return std::string(info.param.name); });

// Counts the calls of seekoff, so a seekpos that bypasses it shows.
class counting_membuf : public membuf {
public:
    using membuf::membuf;
    int seekoff_calls = 0;

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        ++seekoff_calls;
        return membuf::seekoff(off, dir, which);
    }
};

TEST(Membuf, SeekposIsSeekoffFromTheBeginningInEveryMode)
{
    const std::vector<char> block = numbered_block(100);
    const std::ios_base::openmode modes[] = {std::ios_base::in, std::ios_base::out,
                                             std::ios_base::in | std::ios_base::out};
    const std::streamoff positions[] = {0, 42, 100, 150, -1};
    for (std::ios_base::openmode mode : modes) {
        for (std::streamoff p : positions) {
            counting_membuf by_pos(block.data(), 100);
            counting_membuf by_off(block.data(), 100);
            by_pos.pubseekoff(7, std::ios_base::beg, mode);
            by_off.pubseekoff(7, std::ios_base::beg, mode);

            const std::streampos a = by_pos.pubseekpos(std::streampos(p), mode);
            const std::streampos b = by_off.pubseekoff(p, std::ios_base::beg, mode);
            EXPECT_EQ(a, b) << "position " << p << " mode " << mode;
            EXPECT_EQ(by_pos.seekoff_calls, 2);
            EXPECT_EQ(by_pos.pubseekoff(0, std::ios_base::cur, std::ios_base::in),
                      by_off.pubseekoff(0, std::ios_base::cur, std::ios_base::in));
            EXPECT_EQ(by_pos.sgetc(), by_off.sgetc());
        }
    }
}

TEST(Imemstream, DestroyedWholeThroughEitherBase)
{
    const std::vector<char> original = numbered_block(100);
    std::vector<char> block = original;

    std::istream* stream = new imemstream(block.data(), 100);
    char head[10];
    stream->read(head, 10);
    EXPECT_EQ(stream->gcount(), 10);
    delete stream;
    EXPECT_EQ(block, original);

    membuf* buffer = new imemstream(block.data(), 100);
    EXPECT_EQ(buffer->sgetc(), 1);
    delete buffer;
    EXPECT_EQ(block, original);

    std::unique_ptr<std::istream> owned = std::make_unique<imemstream>(block.data(), 100);
    owned->seekg(0, std::ios_base::end);
    owned.reset();
    EXPECT_EQ(block, original);
}

TEST(Imemstream, EmptyBlockWithNullPointer)
{
    imemstream in(nullptr, 0);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(0));
    in.seekg(0, std::ios_base::end);
    EXPECT_EQ(in.tellg(), std::streampos(0));
    expect_nothing_read(in);
}

TEST(Imemstream, ReadsNothingOutsideTheBlock)
{
    // The block is carved from the middle of a larger buffer; the bytes around it
    // must never arrive, whatever the reads and seeks.
    std::vector<char> buffer(140, '#');
    const std::vector<char> block = numbered_block(100);
    std::copy(block.begin(), block.end(), buffer.begin() + 20);
    imemstream in(buffer.data() + 20, 100);

    std::vector<char> all(140, 0);
    in.read(all.data(), 140);
    ASSERT_EQ(in.gcount(), 100);
    EXPECT_EQ(std::vector<char>(all.begin(), all.begin() + 100), block);

    in.clear();
    in.seekg(-1);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(in.tellg(), std::streampos(100));
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());

    in.clear();
    in.seekg(99);
    EXPECT_EQ(in.get(), 100);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_EQ(buffer[19], '#');
    EXPECT_EQ(buffer[120], '#');
}

// RIFF header, fmt chunk and a "junk" chunk header that claims `size` bytes,
// followed by a complete data chunk.
std::vector<uint8_t> wav_with_big_chunk(uint32_t size)
{
    wav_layout layout;
    layout.format.rate = 8000;
    layout.chunks_before_data.push_back(byte_writer().text("junk").u32(size).data());
    // Where a wrapped 32-bit skip would land: a valid data chunk.
    layout.data = pcm16_bytes({1000, -1000});
    return build_wav(layout);
}

class MemoryBlockHugeChunk : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MemoryBlockHugeChunk, FailsWithReadError)
{
    // The block fills its vector exactly, so a sanitizer build sees any read
    // beyond it.
    const std::vector<uint8_t> block = wav_with_big_chunk(GetParam());
    try {
        audio_file file(block.data(), static_cast<uint32_t>(block.size()));
        FAIL() << "opened with a chunk of " << GetParam() << " bytes";
    } catch (const audiofile_error& error) {
        EXPECT_EQ(error.code(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemoryBlockHugeChunk,
                         ::testing::Values(200u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu));

TEST(MemoryBlock, DataToTheEndStopsAtTheBlock)
{
    // A data size of 0 means the rest of the input: the rest of the block,
    // not of the buffer it was carved from.
    wav_layout layout;
    layout.data = pcm16_bytes({100, -200, 300});
    layout.data_size_zero = true;
    const std::vector<uint8_t> wav = build_wav(layout);
    std::vector<uint8_t> buffer(8 + wav.size() + 16, 0x55);
    std::copy(wav.begin(), wav.end(), buffer.begin() + 8);

    audio_file file(buffer.data() + 8, static_cast<uint32_t>(wav.size()));
    EXPECT_EQ(file.get_frames(), 3u);
    short samples[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(file.read_int16(samples, 5), 6);
    EXPECT_EQ(samples[0], 100);
    EXPECT_EQ(samples[1], -200);
    EXPECT_EQ(samples[2], 300);
    EXPECT_EQ(samples[3], 0);
    EXPECT_EQ(samples[4], 0);
}

} // namespace
