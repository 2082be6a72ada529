// A bounded little-endian reader over outside bytes, the one way the file
// and record readers look at them.
//
// Read in order (u8, u16, u32, take): every read is checked against the end
// and a failed read leaves the cursor failed (sticky), so a parser can read a
// whole record and test once.
//
// Read by field (u16_at, u32_at, ...): a field at a named offset from the
// first byte, the position left alone; a field that does not lie wholly
// inside reads as 0 (an empty span), so a record whose size was checked
// reads the fields it holds and nothing past its end.
#pragma once

#include "core/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quelix {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), pos_(position), failed_(position > bytes.size()) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
    std::size_t size() const { return bytes_.size(); }
    std::span<const uint8_t> bytes() const { return bytes_; }

    uint8_t u8() {
        if (!has(1)) return 0;
        return bytes_[pos_++];
    }
    uint16_t u16() {
        if (!has(2)) return 0;
        const uint16_t v = get_le16(&bytes_[pos_]);
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) return 0;
        const uint32_t v = get_le32(&bytes_[pos_]);
        pos_ += 4;
        return v;
    }
    // The next n bytes, or an empty span (and failure) when fewer remain.
    std::span<const uint8_t> take(std::size_t n) {
        if (!has(n)) return {};
        const std::span<const uint8_t> s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    void skip(std::size_t n) { take(n); }

    // Whether `size` bytes from `offset` lie inside.
    bool holds(uint64_t offset, uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }

    uint8_t u8_at(uint64_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }
    uint16_t u16_at(uint64_t offset) const { return holds(offset, 2) ? get_le16(&bytes_[offset]) : 0; }
    uint32_t u32_at(uint64_t offset) const { return holds(offset, 4) ? get_le32(&bytes_[offset]) : 0; }
    int16_t i16_at(uint64_t offset) const { return static_cast<int16_t>(u16_at(offset)); }
    int32_t i32_at(uint64_t offset) const { return static_cast<int32_t>(u32_at(offset)); }
    // An IEEE 754 double, least significant byte first.
    double f64_at(uint64_t offset) const { return holds(offset, 8) ? get_le_double(&bytes_[offset]) : 0.0; }
    // `size` bytes from `offset`; empty unless all of them lie inside.
    std::span<const uint8_t> bytes_at(uint64_t offset, uint64_t size) const {
        return holds(offset, size) ? bytes_.subspan(offset, size) : std::span<const uint8_t>();
    }
    // Everything from `offset` on; empty when it lies past the end.
    std::span<const uint8_t> bytes_from(uint64_t offset) const {
        return offset <= bytes_.size() ? bytes_.subspan(offset) : std::span<const uint8_t>();
    }

private:
    bool has(std::size_t n) {
        if (failed_ || bytes_.size() - pos_ < n) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace quelix
