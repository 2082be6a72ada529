/*
 * Keeps the WMF player's object slots and clip, and turns single-byte record text into UTF-16.
 * Created objects take slots from free_slots_; select(), remove() and object() find them by the
 * 16-bit index records carry, and a removed slot returns to the free list for reuse. Clip changes
 * update clip_ in logical units and are passed to deferred_, which forwards them only when
 * something draws. finish() after the last record removes every slot, deleting each non-stock
 * object.
 */
#include "gfx/wmf_play_state.h"

#include <array>

namespace quelix::wmf {
namespace {

// Regions and clip rectangles are held in logical units.
QRect clip_rect(const Rect& r) { return corner_rect(r.left, r.top, r.right, r.bottom); }

// Windows-1252 for 0x80..0x9F; other bytes are their Latin-1 code points.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::u16string ansi_text(std::span<const uint8_t> bytes) {
    std::u16string out;
    // Only bytes 0x80 to 0x9F go through the table, at their offset from 0x80 (0x85 reads entry
    // 5); every other byte keeps its own value as the code unit.
    for (const uint8_t b : bytes) out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    return out;
}

// dc_ binds to deferred_, so deferred_ must be built first, as its earlier declaration ensures;
// slots_ starts with as many free slots as `objects`.
Player::Player(DrawContext& dc, const Rect& window, std::size_t objects)
    : deferred_(dc), dc_(deferred_), window_org_{window.left, window.top},
      window_ext_{window.right - window.left, window.bottom - window.top}, slots_(objects) {}

void Player::add_object(Kind kind, ObjectId id, Rect box) {
    // A file that makes more objects than it declared gets more slots, up to
    // what a 16-bit index reaches; beyond that the object is dropped.
    const std::optional<std::size_t> slot = free_slots_.take();
    // With no slot left, the object just created is deleted at once unless it is empty or stock,
    // so no object is kept without a slot.
    if (!slot) {
        if (id != 0 && !is_stock_object(id)) dc_.delete_object(id);
        return;
    }
    if (*slot >= slots_.size()) slots_.resize(*slot + 1);
    slots_[*slot] = {kind, id, box};
}

void Player::select(uint16_t index) {
    if (index >= slots_.size()) return;
    const Slot& slot = slots_[index];
    if (slot.kind == Kind::region) set_clip_rect(slot.box);
    else if (slot.id != 0) dc_.select_object(slot.id);
}

void Player::remove(uint16_t index) {
    if (index >= slots_.size()) return;
    Slot& slot = slots_[index];
    if (slot.kind == Kind::free) return;
    if (slot.id != 0 && !is_stock_object(slot.id)) dc_.delete_object(slot.id);
    // A cleared slot is free again, so deleting the same index twice does nothing the second time.
    slot = {};
    free_slots_.give_back(index);
}

const Player::Slot* Player::object(uint16_t index, Kind kind) const {
    return index < slots_.size() && slots_[index].kind == kind ? &slots_[index] : nullptr;
}

void Player::combine_clip(const Rect& rect, ClipMode mode) {
    clip_.combine(clip_rect(rect), mode);
    deferred_.want_clip(clip_);
}

void Player::set_clip_rect(std::optional<Rect> rect) {
    if (rect) clip_.combine(clip_rect(*rect), ClipMode::copy);
    else clip_.reset();
    deferred_.want_clip(clip_);
}

void Player::finish() {
    for (std::size_t i = 0; i < slots_.size(); ++i) remove(static_cast<uint16_t>(i));
}

}  // namespace quelix::wmf
