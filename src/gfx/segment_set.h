// A set of line segments in device pixels, kept flat (one array of 64-bit
// keys, open addressing): a screen repaint asks it once for every segment it
// draws.
#pragma once

#include <QPoint>

#include <cstdint>
#include <vector>

namespace quelix {

class SegmentSet {
public:
    // Adds the segment from a to b; false when it was there already. A
    // segment with an end beyond 16-bit coordinates is never kept: it is
    // new every time.
    bool insert(QPoint a, QPoint b);
    void clear();
    std::size_t size() const { return count_; }

private:
    // Both ends one point: no segment drawn packs to it.
    static constexpr uint64_t kEmpty = ~uint64_t{0};

    void grow();
    std::size_t slot_of(uint64_t key) const;

    std::vector<uint64_t> slots_;
    int shift_ = 64;  // 64 - log2(slots_.size())
    std::size_t count_ = 0;
};

}  // namespace quelix
