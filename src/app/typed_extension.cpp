#include "app/typed_extension.h"

namespace quelix {

QString change_typed_extension(const QString& typed, const QString& extension) {
    QString name = typed.left(kTypedNameMax);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) name += QLatin1Char('.');
    else name.truncate(dot + 1);
    return name + extension;
}

}  // namespace quelix
