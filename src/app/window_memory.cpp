/*
 * Stores the window geometry and the recent-file list in an INI file, opening a new QSettings on
 * it for each read or write, so nothing is cached between calls.
 */
#include "app/window_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quelix {
namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kRecentKey = QStringLiteral("recent/files");

}  // namespace

QString window_memory_file() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quelix/window.ini");
}

QByteArray WindowMemory::geometry() const {
    return QSettings(file_, QSettings::IniFormat).value(kGeometryKey).toByteArray();
}

void WindowMemory::set_geometry(const QByteArray& geometry) const {
    QSettings(file_, QSettings::IniFormat).setValue(kGeometryKey, geometry);
}

QStringList WindowMemory::recent_files() const {
    // Empty entries are dropped and the list is cut to kRecentFilesMax, whatever the file holds.
    QStringList files = QSettings(file_, QSettings::IniFormat).value(kRecentKey).toStringList();
    files.removeAll(QString());
    return files.mid(0, kRecentFilesMax);
}

void WindowMemory::add_recent_file(const QString& path) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recent_files();
    // Removing any existing copy first keeps each path once: adding the third file again moves it
    // to the front.
    files.removeAll(absolute);
    files.prepend(absolute);
    set_recent_files(files.mid(0, kRecentFilesMax));
}

void WindowMemory::remove_recent_file(const QString& path) const {
    QStringList files = recent_files();
    // The path is compared exactly as given, without being made absolute as in add_recent_file.
    files.removeAll(path);
    set_recent_files(files);
}

void WindowMemory::set_recent_files(const QStringList& files) const {
    QSettings(file_, QSettings::IniFormat).setValue(kRecentKey, files);
}

}  // namespace quelix
