#include "gfx/segment_set.h"

#include <algorithm>
#include <bit>

namespace quelix {
namespace {

bool fits(int v) { return v >= INT16_MIN && v <= INT16_MAX; }

uint64_t pack(QPoint p) { return uint64_t{static_cast<uint16_t>(p.x())} << 16 | static_cast<uint16_t>(p.y()); }

}  // namespace

std::size_t SegmentSet::slot_of(uint64_t key) const {
    // The high bits of a Fibonacci hash spread nearby segments apart.
    std::size_t slot = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> shift_);
    while (slots_[slot] != kEmpty && slots_[slot] != key) slot = (slot + 1) & (slots_.size() - 1);
    return slot;
}

bool SegmentSet::insert(QPoint a, QPoint b) {
    if (!fits(a.x()) || !fits(a.y()) || !fits(b.x()) || !fits(b.y())) return true;
    // At most half full, so that a probe ends soon.
    if (2 * (count_ + 1) > slots_.size()) grow();
    const uint64_t key = pack(a) << 32 | pack(b);
    uint64_t& slot = slots_[slot_of(key)];
    if (slot == key) return false;
    slot = key;
    ++count_;
    return true;
}

void SegmentSet::clear() {
    if (count_ == 0) return;
    // A clear costs no more than the inserts since the last one: a table
    // grown large for one long line is given up when few segments follow.
    if (slots_.size() > 8 * count_) {
        slots_.clear();
        shift_ = 64;
    } else {
        std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
    count_ = 0;
}

void SegmentSet::grow() {
    std::vector<uint64_t> old(slots_.empty() ? 512 : 2 * slots_.size(), kEmpty);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (const uint64_t key : old)
        if (key != kEmpty) slots_[slot_of(key)] = key;
}

}  // namespace quelix
