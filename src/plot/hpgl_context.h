// What an HPGL command handler works on: the plotter state, the drawing
// context, the parameters the reader read and the reader itself.
#pragma once

#include "gfx/draw_context.h"
#include "plot/plot_state.h"

#include <array>
#include <cstdint>

namespace quelix {

inline constexpr int kParameterPairs = 202;  // 200 a command can bring, plus room
inline constexpr int kMaxPairsPerCall = 200;
inline constexpr int kMaxValuesPerCall = 200;
inline constexpr int kTokenBufferSize = 516;
inline constexpr int kMaxTokenText = 512;

struct ParameterPair {
    float x = 0, y = 0;
};

// The reader's working memory, allocated once per parse.
struct HpglWorkspace {
    std::array<ParameterPair, kParameterPairs> pairs{};
    std::array<char, kTokenBufferSize> token{};
};

class HpglReader;

struct HpglContext {
    PlotState& plot;
    DrawContext& dc;
    HpglWorkspace& work;
    int32_t count = 0;  // the parameter count; its meaning depends on the parameter kind
    HpglReader* reader = nullptr;
    std::size_t label_characters = 0;  // drawn by the command being read (an LB's label)

    ParameterPair& pair(int i) { return work.pairs[static_cast<std::size_t>(i)]; }
};

using HpglHandler = void (*)(HpglContext&);

// Reads one character for UB, which swallows the two after it.
char hpgl_next_char(HpglReader& reader);

}  // namespace quelix
