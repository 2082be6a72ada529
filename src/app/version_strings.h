// The product's version strings: class name and window title.
#pragma once

#include "build_config.h"

#include <QString>

namespace quelix {

inline QString product_name() { return QStringLiteral(QUELIX_PRODUCT_NAME); }
inline QString window_title() {
    return QStringLiteral(QUELIX_FILE_DESCRIPTION " " QUELIX_PRODUCT_VERSION);
}

}  // namespace quelix
