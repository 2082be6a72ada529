#include "gfx/segment_set.h"

#include <algorithm>

namespace quelix {
namespace {

uint64_t pack(QPoint p) { return uint64_t{static_cast<uint32_t>(p.x())} << 32 | static_cast<uint32_t>(p.y()); }

}  // namespace

std::size_t SegmentSet::slot_of(const Key& key) const {
    const uint64_t h = (key.from * 0x9e3779b97f4a7c15u) ^ (key.to * 0xc2b2ae3d27d4eb4fu);
    std::size_t slot = static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
    while (!(slots_[slot] == kEmpty) && !(slots_[slot] == key)) slot = (slot + 1) & (slots_.size() - 1);
    return slot;
}

bool SegmentSet::insert(QPoint a, QPoint b) {
    // At most half full, so that a probe ends soon.
    if (2 * (count_ + 1) > slots_.size()) grow();
    const Key key{pack(a), pack(b)};
    Key& slot = slots_[slot_of(key)];
    if (slot == key) return false;
    slot = key;
    ++count_;
    return true;
}

void SegmentSet::clear() {
    if (count_ == 0) return;
    // A clear costs no more than the inserts since the last one: a table
    // grown large for one long line is given up when few segments follow.
    if (slots_.size() > 8 * count_) slots_.clear();
    else std::fill(slots_.begin(), slots_.end(), kEmpty);
    count_ = 0;
}

void SegmentSet::grow() {
    std::vector<Key> old(slots_.empty() ? 512 : 2 * slots_.size(), kEmpty);
    old.swap(slots_);
    for (const Key& key : old)
        if (!(key == kEmpty)) slots_[slot_of(key)] = key;
}

}  // namespace quelix
