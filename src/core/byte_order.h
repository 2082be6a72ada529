// Little-endian loads and stores for file images and wire formats.
#pragma once

#include <bit>
#include <cstdint>

namespace quelix {

// Byte p[0] is the low half: bytes 0x34 0x12 give 0x1234.
inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before shifting, so p[3] << 24 cannot overflow a signed int.
inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void put_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The low word comes from the first four bytes, the high word from the next four.
inline uint64_t get_le64(const uint8_t* p) {
    return static_cast<uint64_t>(get_le32(p)) | (static_cast<uint64_t>(get_le32(p + 4)) << 32);
}
inline void put_le64(uint8_t* p, uint64_t v) {
    put_le32(p, static_cast<uint32_t>(v));
    put_le32(p + 4, static_cast<uint32_t>(v >> 32));
}
// IEEE 754 doubles as the analyser sends them after "LSB".
inline double get_le_double(const uint8_t* p) { return std::bit_cast<double>(get_le64(p)); }
// Stores the double's bit pattern unchanged, so get_le_double reads back the same value.
inline void put_le_double(uint8_t* p, double v) { put_le64(p, std::bit_cast<uint64_t>(v)); }

}  // namespace quelix
