#include "core/capture_buffer.h"

#include <limits>

namespace quelix {

void CaptureBuffer::assign(std::vector<uint8_t> bytes) {
    // Lengths are signed 32-bit counts; larger documents cannot be described.
    if (bytes.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        release();
        return;
    }
    length_ = static_cast<int32_t>(bytes.size());
    bytes_ = std::move(bytes);
    bytes_.push_back(0);
}

void CaptureBuffer::release() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    length_ = 0;
}

}  // namespace quelix
