#pragma once

#include <cstdint>

// CRC-32/ISO-HDLC (IEEE 802.3): reflected polynomial 0xEDB88320.
uint32_t crc32(const void* bytes, uint32_t length);
// The same over 16-bit values, each taken low byte first.
uint32_t crc32_int16(const short* values, uint32_t count);
