/*
 * Turns a drag's URLs into local paths and decides whether a drop of that many files is loaded.
 */
#include "app/dropped_files.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace quelix {

std::vector<std::filesystem::path> dropped_files(const QMimeData& data) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : data.urls()) {
        // One URL that is not a local file empties the whole result, so a mixed drag loads
        // nothing.
        if (!url.isLocalFile()) return {};
        files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

bool accepts_dropped_files(std::size_t count, bool multiple_traces) {
    return count == 1 || (count > 1 && multiple_traces);
}

}  // namespace quelix
