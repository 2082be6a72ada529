// Slot numbers of a metafile object table. A new object takes the lowest
// free slot, as GDI fills its tables; the freed slots wait in a heap, so a
// file that makes and deletes many objects costs log n per object, not n.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace quelix {

class FreeSlots {
public:
    // Slots are numbered from `first`; `limit` is one past the last there
    // may be.
    FreeSlots(std::size_t first, std::size_t limit) : next_(first), limit_(limit) {}

    // The lowest free slot, now taken; nothing when the table is full.
    std::optional<std::size_t> take() {
        if (!freed_.empty()) {
            const std::size_t slot = freed_.top();
            freed_.pop();
            return slot;
        }
        if (next_ >= limit_) return std::nullopt;
        return next_++;
    }

    // A taken slot is free again (the caller frees each slot once).
    void give_back(std::size_t slot) { freed_.push(slot); }

private:
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freed_;
    std::size_t next_;  // lowest slot never taken
    std::size_t limit_;
};

}  // namespace quelix
