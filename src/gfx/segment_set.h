// A set of line segments in device pixels, kept flat (one array, open
// addressing): a screen repaint asks it once for every segment it draws.
#pragma once

#include <QPoint>

#include <cstdint>
#include <vector>

namespace quelix {

class SegmentSet {
public:
    // Adds the segment from a to b; false when it was there already.
    bool insert(QPoint a, QPoint b);
    void clear();
    std::size_t size() const { return count_; }

private:
    struct Key {
        uint64_t from = 0, to = 0;  // x in the high half, y in the low
        bool operator==(const Key&) const = default;
    };
    // Both ends one point: no segment drawn packs to it.
    static constexpr Key kEmpty{~uint64_t{0}, ~uint64_t{0}};

    void grow();
    std::size_t slot_of(const Key& key) const;

    std::vector<Key> slots_;
    std::size_t count_ = 0;
};

}  // namespace quelix
