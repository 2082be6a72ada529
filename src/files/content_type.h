// What a loaded file is when its extension does not say: its first bytes.
// A plot saved as .dat stays tabular data (the extension decides where it
// names a kind); this serves names like "trace.out" or "scope.001".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quelix {

// The load type the bytes' signature shows: a bitmap ("BM"), PNG, JPEG, an
// enhanced metafile, a Windows metafile (placeable or not) or a plot (an
// HPGL instruction at the start); nothing for anything else.
std::optional<uint16_t> load_type_by_content(std::span<const uint8_t> bytes);

// Load: the type the name's extension names; for an extension no table
// knows, the type its content shows, else 20; nothing for a name without
// ".".
std::optional<uint16_t> loaded_file_type(std::string_view name, std::span<const uint8_t> bytes);

}  // namespace quelix
