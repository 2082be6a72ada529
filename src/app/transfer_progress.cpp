/*
 * Drives a status-bar label and progress bar from two sources: block(), called with each receive,
 * and a 100 ms timer that polls the waiting callback between begin() and end(). Both feed tick(),
 * which shows a block's percentage once the block is older than the grace time, or else a busy
 * indicator once the link has waited that long without a break. Nothing shows before the grace
 * time passes, and end() hides everything again.
 */
#include "app/transfer_progress.h"

#include "core/block_progress.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace quelix {

namespace {

constexpr int kTickMs = 100;
constexpr int kBarWidth = 160;

}  // namespace

TransferProgress::TransferProgress(QStatusBar& bar, std::function<bool()> waiting, std::function<int64_t()> clock)
    : QObject(&bar),
      label_(new QLabel(&bar)),
      bar_(new QProgressBar(&bar)),
      waiting_(std::move(waiting)),
      clock_(std::move(clock)) {
    if (!clock_) {
        // Copies of clock_ share this one timer, so every reading counts from construction.
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        clock_ = [since] { return since->elapsed(); };
    }
    bar_->setFixedWidth(kBarWidth);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar.addWidget(label_, 1);
    bar.addPermanentWidget(bar_);
    bar.setSizeGripEnabled(false);
    set_shown(false);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TransferProgress::tick);
}

void TransferProgress::begin() {
    running_ = true;
    in_block_ = false;
    shown_percent_ = -1;
    waiting_since_.reset();
    timer_.start();
}

void TransferProgress::end() {
    running_ = false;
    in_block_ = false;
    timer_.stop();
    set_shown(false);
}

void TransferProgress::set_shown(bool shown) {
    label_->setVisible(shown);
    bar_->setVisible(shown);
    if (other_) other_->setVisible(!shown);
}

void TransferProgress::block(uint64_t received, uint64_t announced) {
    if (!running_ || announced == 0) return;
    // A new block starts when bytes go backwards or the announced length changes: after
    // block(1000, 1000), block(200, 500) restarts the grace time and the percentage.
    if (!in_block_ || received < received_ || announced != announced_) {
        in_block_ = true;
        block_start_ = clock_();
        shown_percent_ = -1;
    }
    received_ = received;
    announced_ = announced;
    tick();
}

void TransferProgress::tick() {
    if (!running_) return;
    const int64_t now = clock_();
    if (!waiting_()) waiting_since_.reset();
    else if (!waiting_since_) waiting_since_ = now;
    // The busy indicator appears only while no percentage has been drawn since the block began, so
    // a wait between receives keeps the last percentage in view.
    if (in_block_ && now - block_start_ >= kProgressGraceMs) show_block();
    else if (shown_percent_ < 0 && waiting_since_ && now - *waiting_since_ >= kProgressGraceMs) show_waiting();
}

void TransferProgress::show_waiting() {
    label_->setText(QStringLiteral("Waiting for the analyser"));
    bar_->setRange(0, 0);  // a busy indicator: no length is known yet
    set_shown(true);
}

// Redrawn only when the percentage moves: small receives come fast.
void TransferProgress::show_block() {
    const int percent = block_percent(received_, announced_);
    if (percent == shown_percent_) return;
    shown_percent_ = percent;
    label_->setText(QString::fromStdString(block_progress_text(received_, announced_)));
    bar_->setRange(0, 100);
    bar_->setValue(percent);
    set_shown(true);
}

}  // namespace quelix
