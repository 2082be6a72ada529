// What the window remembers between runs: its geometry and the files last
// loaded or saved. Kept in its own file in the user's configuration
// directory, never in the settings file, whose bytes are fixed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace quelix {

// At most this many recent files are kept, the newest first.
inline constexpr int kRecentFilesMax = 8;

// ~/.config/quelix/window.ini (the platform's configuration directory).
QString window_memory_file();

class WindowMemory {
public:
    explicit WindowMemory(QString file = window_memory_file()) : file_(std::move(file)) {}

    QByteArray geometry() const;
    void set_geometry(const QByteArray& geometry) const;

    QStringList recent_files() const;
    // Moves `path` to the front of the list (made absolute), dropping the oldest.
    void add_recent_file(const QString& path) const;
    void remove_recent_file(const QString& path) const;

private:
    void set_recent_files(const QStringList& files) const;

    QString file_;
};

}  // namespace quelix
