/*
 * Starts a private Xvfb child process, learns its display number from what the server prints, and
 * keeps an error text instead when any step fails, so `ok()` reduces to an empty error. The
 * display string is set only at the very end, after every check has passed. The destructor stops
 * the server again, first politely and then by force.
 */
#include "x_server.h"

namespace quelix::test {

namespace {
constexpr int kStartTimeoutMs = 20000;
}

// -displayfd 1: the server writes its display number on standard output
// once it accepts clients.
XServer::XServer() {
    process_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        error_ = QStringLiteral("Xvfb cannot be started: ") + process_.errorString();
        return;
    }
    QByteArray out;
    // The number can arrive in pieces, so standard output is gathered until a newline shows the
    // line is complete; each wait may take up to 20 seconds.
    while (!out.contains('\n')) {
        if (!process_.waitForReadyRead(kStartTimeoutMs)) {
            error_ = QStringLiteral("Xvfb gave no display number: ") +
                     QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
            return;
        }
        out += process_.readAllStandardOutput();
    }
    bool number = false;
    // Trimming drops the newline before parsing: an output of "99\n" gives n = 99 and the display
    // ":99".
    const int n = out.trimmed().toInt(&number);
    if (!number) {
        error_ = QStringLiteral("Xvfb printed no display number: ") + QString::fromLocal8Bit(out);
        return;
    }
    display_ = QStringLiteral(":%1").arg(n);
}

XServer::~XServer() {
    // If the server never started or has already exited, there is nothing to stop; otherwise it
    // gets 5 seconds to end after terminate before it is killed.
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

}  // namespace quelix::test
