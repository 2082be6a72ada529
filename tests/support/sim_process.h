// Starts quelix-sim for a test: the program with an argument list (no
// shell), waits for its "listening tcp=<port> udp=<port or ->" line and
// stops it again when the object goes away.
#pragma once

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quelix::test {

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args = {}, const std::string& program = QUELIX_SIM_PATH,
                        int timeout_ms = 20000) {
        QStringList qargs{"--port", "0"};
        for (const std::string& a : args) qargs << QString::fromStdString(a);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QString::fromStdString(program), qargs);
        if (!process_.waitForStarted(timeout_ms)) {
            error_ = "cannot start " + program;
            return;
        }
        std::string line;
        while (line.find('\n') == std::string::npos) {
            if (!process_.waitForReadyRead(timeout_ms)) {
                error_ = "no listening line; stderr: " + process_.readAllStandardError().toStdString();
                return;
            }
            line += process_.readAllStandardOutput().toStdString();
        }
        int udp = -1;
        if (std::sscanf(line.c_str(), "listening tcp=%d udp=%d", &tcp_port_, &udp) >= 1) {
            udp_port_ = udp;
            read_adapter_ends(line);
        } else {
            error_ = "unexpected first line: " + line;
        }
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ok() const { return error_.empty() && tcp_port_ > 0; }
    const std::string& error() const { return error_; }
    int tcp_port() const { return tcp_port_; }
    int udp_port() const { return udp_port_; }  // -1 without UDP
    // With --adapter: the GPIB adapter's TCP port and pseudo-terminal.
    int adapter_port() const { return adapter_port_; }
    const std::string& adapter_pty() const { return adapter_pty_; }
    // What the simulator has written to stderr since the last call.
    std::string standard_error() { return process_.readAllStandardError().toStdString(); }

    // Asks the simulator to stop (SIGTERM) and returns its exit code, or -1
    // when it had to be killed.
    int stop() {
        if (process_.state() == QProcess::NotRunning) return exit_code_;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
            return exit_code_ = -1;
        }
        exit_code_ = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        return exit_code_;
    }

private:
    void read_adapter_ends(const std::string& line) {
        const std::size_t adapter = line.find(" adapter=");
        const std::size_t pty = line.find(" pty=");
        if (adapter == std::string::npos || pty == std::string::npos) return;
        adapter_port_ = std::atoi(line.c_str() + adapter + 9);
        adapter_pty_ = line.substr(pty + 5, line.find_first_of(" \n", pty + 5) - (pty + 5));
    }

    QProcess process_;
    std::string error_;
    int tcp_port_ = -1;
    int udp_port_ = -1;
    int adapter_port_ = -1;
    std::string adapter_pty_;
    int exit_code_ = -1;
};

}  // namespace quelix::test
