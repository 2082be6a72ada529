// The current document's bytes: length as a signed 32-bit count (0 or less
// means no document) and always one zero byte after the last byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quelix {

class CaptureBuffer {
public:
    // Takes the bytes and terminates them with a zero byte.
    void assign(std::vector<uint8_t> bytes);
    void release();

    int32_t length() const { return length_; }
    bool present() const { return length_ > 0; }
    const uint8_t* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    std::span<const uint8_t> bytes() const {
        return present() ? std::span<const uint8_t>(bytes_.data(), static_cast<std::size_t>(length_))
                         : std::span<const uint8_t>();
    }

private:
    std::vector<uint8_t> bytes_;
    int32_t length_ = 0;
};

}  // namespace quelix
