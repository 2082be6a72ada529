// Definite-length blocks as GPIB and VISA read them: the block starts the
// reply, so two reads take "#d" and then the d length digits, and the data
// follow up to the reply's end message.
#pragma once

#include "link/link_context.h"

#include <cstdint>
#include <functional>
#include <span>

namespace quelix {

// Reads up to `count` bytes; returns how many it read, or -1 after the
// transport reported the failure.
using ChunkRead = std::function<int32_t(uint8_t* into, int32_t count)>;

// L, or -1 after a report: a reply that does not start with "#" and a digit
// from 1 to 9 (the indefinite form's 0 included), a non-digit among the
// length digits and a length of 0 are no definite-length block.
int32_t read_definite_length(LinkContext& ctx, const ChunkRead& read);

// Whether `got` bytes hold the block's `length` data bytes; reports a block
// that ended early.
bool block_complete(LinkContext& ctx, uint64_t got, int32_t length);

// The header, then the data into the caller's buffer: L, or -1 after a
// report (a block longer than the buffer is refused before its data).
int32_t read_block_into_buffer(LinkContext& ctx, const ChunkRead& read, std::span<uint8_t> buffer);

}  // namespace quelix
