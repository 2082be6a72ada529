// A bounded little-endian reader over outside bytes: every read is checked
// against the end and a failed read leaves the cursor failed (sticky), so a
// parser can read a whole record and test once.
#pragma once

#include "core/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quelix {

class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), pos_(position), failed_(position > bytes.size()) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }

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

private:
    bool has(std::size_t n) {
        if (failed_ || bytes_.size() - pos_ < n) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    std::size_t pos_;
    bool failed_;
};

}  // namespace quelix
