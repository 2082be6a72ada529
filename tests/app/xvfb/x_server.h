// A private Xvfb for the desktop tests, on a display number the server
// picks itself, so several test runs can share a machine.
#pragma once

#include <QProcess>
#include <QString>

namespace quelix::test {

class XServer {
public:
    // Starts Xvfb; on failure `error()` says why.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    // ":N"
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
    QString error_;
};

}  // namespace quelix::test
