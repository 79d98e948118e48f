/*
 * Watches for a visible modal widget from single-shot timers and hands it to a driver function.
 * The timers keep firing inside the nested event loop of a dialog's exec(), so a wait started
 * beforehand can still act while the test is blocked.
 */
#include "modaldriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
const int kPollMs = 10;

void poll(std::shared_ptr<QElapsedTimer> clock, std::function<void(QWidget *)> drive, int timeoutMs) {
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        // The pointer turns null if the dialog is deleted before the timeout, so the late check
        // never touches a dead widget.
        QPointer<QWidget> shown(modal);
        drive(modal);
        // A dialog the driver left open would block the test for ever.
        QTimer::singleShot(timeoutMs, [shown] {
            if (auto *dialog = qobject_cast<QDialog *>(shown.data()); dialog && dialog->isVisible())
                dialog->reject();
        });
        return;
    }
    if (clock->elapsed() >= timeoutMs)
        return;
    QTimer::singleShot(kPollMs, [clock, drive, timeoutMs] { poll(clock, drive, timeoutMs); });
}
} // namespace

void whenModalShown(std::function<void(QWidget *modal)> drive, int timeoutMs) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QTimer::singleShot(0, [clock, drive = std::move(drive), timeoutMs] { poll(clock, drive, timeoutMs); });
}
