/*
 * Rewrites or appends the extension of a typed save name, deciding by the part after the last
 * slash and its last dot.
 */
#include "app/typed_extension.h"

#include "core/file_names.h"

namespace quelix {
namespace {

// Save compares extensions on their first two letters.
constexpr int kCompareLength = 3;

bool is_known(const QString& text, const QStringList& known) {
    const std::string ours = text.toStdString();
    for (const QString& extension : known)
        if (extension_matches(ours, extension.toStdString(), kCompareLength)) return true;
    return false;
}

}  // namespace

QString change_typed_extension(const QString& typed, const QString& extension, const QStringList& known) {
    const qsizetype name_start = typed.lastIndexOf(QLatin1Char('/')) + 1;
    if (name_start >= typed.size()) return typed;
    const qsizetype dot = typed.lastIndexOf(QLatin1Char('.'));
    // Only a dot inside the name counts: "shot." becomes "shot.png", while "dir.x/shot" gets
    // ".png" appended, as does "notes.txt" when txt is not known.
    if (dot >= name_start && (dot + 1 == typed.size() || is_known(typed.mid(dot + 1), known)))
        return typed.left(dot + 1) + extension;
    return typed + QLatin1Char('.') + extension;
}

}  // namespace quelix
