// Answers the next modal dialog a command opens: the answer runs once the
// dialog of type D is up; any other modal dialog found instead is rejected so
// a test fails rather than hangs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace quelix::test {

template <class D>
void answer_next_dialog(std::function<void(D&)> answer, bool* seen = nullptr) {
    auto tries = std::make_shared<int>(0);
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<D*>(modal)) {
            timer->stop();
            timer->deleteLater();
            if (seen) *seen = true;
            answer(*dialog);
            return;
        }
        if (modal != nullptr || ++*tries > 400) {
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            else if (modal) modal->close();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace quelix::test
