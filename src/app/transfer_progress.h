// The status bar while a command talks to the analyser: a busy indicator
// while the window waits for a reply, then the bytes received of the length
// the analyser announced while a block arrives. Replies that come within
// the grace time show nothing; whenever idle, the label and the bar are
// hidden and the status bar shows what else it has to say.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace quelix {

inline constexpr int kProgressGraceMs = 300;

class TransferProgress : public QObject {
    Q_OBJECT
public:
    // `waiting` tells whether the link waits for the analyser now; `clock`
    // gives milliseconds from any fixed start.
    TransferProgress(QStatusBar& bar, std::function<bool()> waiting, std::function<int64_t()> clock = {});

    // A command that may wait for the analyser starts, or has ended.
    void begin();
    void end();
    // The link's progress hook: `received` of `announced` data bytes are in.
    void block(uint64_t received, uint64_t announced);
    // Looks at the link again; runs on a timer while a command runs.
    void tick();

    // `other` gives way to the progress while it shows.
    void hide_while_shown(QWidget* other) { other_ = other; }

    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }

private:
    void set_shown(bool shown);
    void show_waiting();
    void show_block();

    QLabel* label_;
    QProgressBar* bar_;
    QWidget* other_ = nullptr;
    std::function<bool()> waiting_;
    std::function<int64_t()> clock_;
    QTimer timer_;
    bool running_ = false;
    // Since when the link has been seen waiting without a break.
    std::optional<int64_t> waiting_since_;
    // The block now arriving: when its first bytes came, and how far it is.
    bool in_block_ = false;
    int64_t block_start_ = 0;
    uint64_t received_ = 0;
    uint64_t announced_ = 0;
    int shown_percent_ = -1;
};

}  // namespace quelix
