// Colours in the order first met, numbered for a palette of at most 256,
// with a small open-addressing index so that each pixel costs one probe or
// two instead of a walk of the table, whatever the picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quelix {

class ColourTable {
public:
    static constexpr int kMaxColours = 256;

    ColourTable() { slots_.fill(-1); }

    // The number of a colour (its low 24 bits), adding it when new; -1 for a
    // new colour once the table holds 257. Pixels mostly repeat their left
    // neighbour: the last answer is kept.
    int number(uint32_t colour) {
        const uint32_t key = colour & 0xffffffu;
        if (key == last_key_) return last_number_;
        uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (slots_[slot] >= 0) {
            if (colours_[static_cast<std::size_t>(slots_[slot])] == key) return remember(key, slots_[slot]);
            slot = (slot + 1) & (kSlots - 1);
        }
        if (colours_.size() > kMaxColours) return -1;
        slots_[slot] = static_cast<int>(colours_.size());
        colours_.push_back(key);
        return remember(key, slots_[slot]);
    }
    // Whether the colour has a number a palette can hold.
    bool fits(uint32_t colour) {
        const int n = number(colour);
        return n >= 0 && n < kMaxColours;
    }
    const std::vector<uint32_t>& colours() const { return colours_; }

private:
    static constexpr int kSlotBits = 10;
    static constexpr uint32_t kSlots = 1u << kSlotBits;

    int remember(uint32_t key, int number) {
        last_key_ = key;
        last_number_ = number;
        return number;
    }

    std::array<int, kSlots> slots_;
    std::vector<uint32_t> colours_;
    uint32_t last_key_ = 0xffffffffu;  // never a colour key
    int last_number_ = -1;
};

}  // namespace quelix
