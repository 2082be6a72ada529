// The save dialog keeps the typed file name in step with the chosen file
// type: "my.data.bmp" becomes "my.png" when the PNG type is chosen.
#pragma once

#include <QString>

namespace quelix {

// At most this many characters of the typed name are read.
inline constexpr int kTypedNameMax = 63;

// Everything after the first "." is replaced by `extension` (a "." is
// added when the name has none).
QString change_typed_extension(const QString& typed, const QString& extension);

}  // namespace quelix
