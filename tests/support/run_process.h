// Runs one of our executables with an argument list (no shell) and collects
// its exit status, stdout and stderr.
#pragma once

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

namespace quelix::test {

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 int timeout_ms = 60000) {
    QStringList qargs;
    for (const std::string& a : args) qargs << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(program), qargs);
    ProcessResult result;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

}  // namespace quelix::test
