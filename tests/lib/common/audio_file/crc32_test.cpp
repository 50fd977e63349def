/*
 * Tests crc32 and crc32_int16 against the well-known check values and against bitwise_crc32. That
 * reference is the reflected CRC-32 with polynomial 0xEDB88320, computed bit by bit from an
 * all-ones register that is inverted at the end. Every possible single byte exercises the table,
 * pseudo-random blocks cover longer inputs, and the 16-bit variant is shown to hash each value as
 * two bytes, low byte first.
 */
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The CRC one bit at a time, with no table: the reference for the table.
uint32_t bitwise_crc32(const uint8_t* bytes, size_t length)
{
    // Starting at all ones and inverting at the end makes an empty input give 0, which is what the
    // first known value expects.
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        reg ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) != 0 ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

TEST(Crc32, KnownValues)
{
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc32(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, EveryTableEntryMatchesBitwise)
{
    // A single byte b reaches table entry b ^ 0xFF.
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        EXPECT_EQ(crc32(&byte, 1), bitwise_crc32(&byte, 1)) << b;
    }
}

TEST(Crc32, LongerBlocksMatchBitwise)
{
    std::vector<uint8_t> bytes(1000);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        // A linear congruential step gives bytes that are fixed but irregular. Bits 16 to 23 of
        // the state are used because the low bits of such a generator cycle quickly.
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    // Every length starts at the block's first byte, so a mismatch at a given length points to the
    // bytes added since the previous one.
    for (size_t length : {2u, 3u, 17u, 255u, 256u, 1000u})
        EXPECT_EQ(crc32(bytes.data(), static_cast<uint32_t>(length)), bitwise_crc32(bytes.data(), length)) << length;
}

TEST(Crc32Int16, ValuesAreTakenLowByteFirst)
{
    // The low byte 0x31 is '1' and the high byte 0x32 is '2' in ASCII, so taking the low byte
    // first must give the CRC of "12".
    const short digits = 0x3231; // "12"
    EXPECT_EQ(crc32_int16(&digits, 1), crc32("12", 2));

    const short values[] = {-1, -32768, 0x0102, 0, 32767};
    // The same five values written out low byte first, for example 0x0102 as 02 01 and -32768 as
    // 00 80.
    const uint8_t bytes[] = {0xFF, 0xFF, 0x00, 0x80, 0x02, 0x01, 0x00, 0x00, 0xFF, 0x7F};
    EXPECT_EQ(crc32_int16(values, 5), bitwise_crc32(bytes, sizeof bytes));
    // A count of zero hashes nothing and so gives the empty-input CRC of 0.
    EXPECT_EQ(crc32_int16(values, 0), 0u);
}

} // namespace
