// The save dialog keeps the typed file name in step with the chosen file
// type: "shot.bmp" becomes "shot.png" when the PNG type is chosen. Only the
// end of the name ever changes; an empty name stays empty, so a name typed
// after choosing the type is not put behind an extension.
#pragma once

#include <QString>
#include <QStringList>

namespace quelix {

// `typed` with its extension replaced by `extension` when it ends in one of
// `known` (compared on two letters, case ignored, as Save compares them),
// else with "." and `extension` appended. An empty name, or a path that
// ends in a directory, is left as it is.
QString change_typed_extension(const QString& typed, const QString& extension, const QStringList& known);

}  // namespace quelix
