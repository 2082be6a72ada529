/*
 * Holds and edits the 44-entry pen colour table that plotting reads. Scheme changes and the
 * analyser's reported colours write into the table. Pen and colour numbers are clamped or
 * rejected, so no read or write leaves its array, and reads of unknown pens give black. Merged
 * traces take mnemonics in a cycle from a counter that the caller keeps between captures.
 */
#include "plot/pen_colours.h"

#include "core/settings.h"

#include <algorithm>

namespace quelix {
namespace {

// Only pens 0-8 follow the colour scheme; pen 9 and above keep what they hold.
constexpr int kSchemePens = 9;
// Matches the length of the mnemonic list below.
constexpr int kTracePens = 34;

// The analyser reports its display colours as numbers into this palette.
constexpr std::array<Colour, 48> kInstrumentPalette{{
    {0, 0, 0},       {84, 84, 84},    {84, 84, 84},    {84, 84, 84},    {111, 66, 66},   {142, 35, 35},
    {165, 42, 42},   {188, 143, 143}, {255, 0, 127},   {204, 50, 50},   {255, 0, 0},     {255, 127, 0},
    {204, 127, 50},  {142, 107, 35},  {219, 147, 112}, {255, 127, 0},   {255, 127, 0},   {255, 127, 0},
    {255, 127, 0},   {159, 159, 95},  {153, 204, 50},  {147, 219, 112}, {143, 188, 143}, {50, 204, 50},
    {35, 142, 35},   {35, 142, 35},   {35, 142, 35},   {35, 142, 107},  {50, 204, 153},  {50, 204, 153},
    {112, 147, 219}, {112, 147, 219}, {35, 107, 142},  {95, 159, 159},  {50, 153, 204},  {35, 107, 142},
    {0, 127, 255},   {0, 0, 255},     {50, 50, 204},   {159, 95, 159},  {147, 112, 219}, {255, 0, 255},
    {255, 0, 255},   {255, 0, 255},   {176, 0, 255},   {142, 35, 107},  {204, 50, 153},  {0, 0, 0},
}};

constexpr std::array<std::string_view, kTracePens> kTracePenMnemonics{
    "BA0", "BA1", "BA2", "BA3", "BA4", "BA5", "BA6", "BA7", "BA8", "BA9", "BB0", "BB1",
    "BB2", "BB3", "BB4", "BB5", "BB6", "BB7", "BB8", "BB9", "BC0", "BC1", "BC2", "BC3",
    "BC4", "BC5", "BC6", "BC7", "BC8", "BC9", "BD0", "BD1", "BD2", "BD3"};

}  // namespace

const PenColourTable kInitialPenColours{{
    {0, 0, 0},       {0, 0, 0},       {204, 127, 50},  {35, 107, 142},  {50, 204, 50},   {0, 0, 0},
    {35, 107, 142},  {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {176, 0, 255},   {142, 35, 35},
    {255, 0, 255},   {165, 42, 42},   {147, 112, 219}, {188, 143, 143}, {159, 95, 159},  {255, 0, 127},
    {50, 50, 204},   {204, 50, 50},   {0, 0, 255},     {143, 188, 143}, {0, 127, 255},   {255, 127, 0},
    {35, 107, 142},  {204, 127, 50},  {50, 153, 204},  {142, 107, 35},  {95, 159, 159},  {219, 147, 112},
    {112, 147, 219}, {159, 159, 95},  {50, 204, 153},  {153, 204, 50},  {35, 142, 107},  {147, 219, 112},
    {35, 142, 35},   {0, 0, 0},       {50, 204, 50},   {204, 50, 153},  {84, 84, 84},    {142, 35, 107},
    {111, 66, 66},   {255, 0, 0},
}};

// In black-on-white every scheme pen becomes black; in any other scheme each one is copied back
// from kInitialPenColours, so leaving black-on-white restores the colours.
void apply_colour_scheme(PenColourTable& pens, uint16_t colour_scheme) {
    for (int i = 0; i < kSchemePens; ++i)
        pens[static_cast<std::size_t>(i)] =
            colour_scheme == kSchemeBlackOnWhite ? kBlack : kInitialPenColours[static_cast<std::size_t>(i)];
}

void set_instrument_pen(PenColourTable& pens, int pen, uint32_t colour_number) {
    if (pen < 0 || pen >= kPenCount) return;
    // Pens outside 0-43 are ignored; colour numbers are clamped, so 200 reads palette entry 47.
    pens[static_cast<std::size_t>(pen)] = kInstrumentPalette[std::min<uint32_t>(colour_number, 47)];
}

Colour pen_colour(const PenColourTable& pens, int32_t n) {
    return n >= 0 && n < kPenCount ? pens[static_cast<std::size_t>(n)] : kBlack;
}

// With counter 33 this returns "BD3" and wraps the counter to 0; with counter 500 it returns "BA0"
// and sets the counter to 1.
std::string_view next_trace_pen(uint16_t& counter) {
    // The counter is a 16-bit word the caller keeps; out-of-range values restart the list.
    const uint16_t index = counter < kTracePens ? counter : 0;
    counter = static_cast<uint16_t>(index + 1 == kTracePens ? 0 : index + 1);
    return kTracePenMnemonics[index];
}

}  // namespace quelix
