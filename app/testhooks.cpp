/*
 * Lets environment variables steer a running process and reports what happens as lines on standard
 * output. A handler answers message boxes, a gate holds back worker tasks, and zero-delay timers
 * on the window start the drawing commands and the ready line once the event loop turns. The
 * handler, gate and timer callbacks keep their own copies of the settings, so changing a variable
 * after the setup call has no effect on them.
 */
#include "testhooks.h"

#include "dialogseam.h"
#include "drawwidget.h"
#include "mainframe.h"
#include "workertask.h"

#include <QFile>
#include <QMetaEnum>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace TestHooks {

namespace {
void report(const QString &line) {
    // Flushed per line because standard output into a pipe is normally block-buffered, and a
    // reader waiting for the line would not see it.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

void installMessageAnswers() {
    const QString setting = qEnvironmentVariable("TARNWICK_TEST_ANSWER_MESSAGES");
    if (setting.isEmpty())
        return;
    QList<QMessageBox::StandardButton> preferred;
    const QMetaObject &box = QMessageBox::staticMetaObject;
    const QMetaEnum names = box.enumerator(box.indexOfEnumerator("StandardButtons"));
    for (const QString &name : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool known = false;
        const int value = names.keyToValue(name.trimmed().toLatin1().constData(), &known);
        // Text that is no button name is dropped, so "1" leaves the list empty and the handler
        // goes straight to its fallbacks.
        if (known)
            preferred << QMessageBox::StandardButton(value);
    }
    DialogSeam::setMessageHandler([preferred](const DialogSeam::MessageRequest &request) {
        report(QStringLiteral("test-hook message: %1|%2").arg(request.title, request.text));
        for (const QMessageBox::StandardButton button : preferred)
            if (request.buttons.testFlag(button))
                return button;
        if (request.buttons.testFlag(QMessageBox::Ok))
            return QMessageBox::Ok;
        // Takes the lowest set bit, not the leftmost button: of Discard (0x00800000) and Cancel
        // (0x00400000), Cancel is the answer.
        for (int bit = 0; bit < 32; ++bit)
            if (request.buttons & (1u << bit))
                return QMessageBox::StandardButton(1u << bit);
        return QMessageBox::NoButton;
    });
}

void holdWorkerTasks() {
    const QString releaseFile = qEnvironmentVariable("TARNWICK_TEST_HOLD_TASKS");
    if (releaseFile.isEmpty())
        return;
    setWorkerTaskGate([releaseFile] {
        report(QStringLiteral("test-hook task held"));
        // At most 6000 sleeps (120000 / 20); after that the task goes on without the file, and a
        // file already present means no wait.
        for (int waited = 0; waited < 120000 && !QFile::exists(releaseFile); waited += 20)
            QThread::msleep(20);
    });
}

void driveWindow(MainFrame &frame) {
    const QStringList commands =
        qEnvironmentVariable("TARNWICK_TEST_COMMANDS").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (!commands.isEmpty())
        QTimer::singleShot(0, &frame, [&frame, commands] {
            // Looked up when the timer fires, so the commands go to the drawing current then;
            // without one they are dropped.
            if (DrawWidget *view = frame.CurrentDrawWidget())
                for (const QString &command : commands)
                    view->SendCommandToCadSlot(command); // the command line's Enter
        });
    const QString quitFile = qEnvironmentVariable("TARNWICK_TEST_QUIT_FILE");
    if (quitFile.isEmpty())
        return;
    QTimer::singleShot(0, &frame, [] { report(QStringLiteral("test-hook ready")); });
    auto *poll = new QTimer(&frame);
    QObject::connect(poll, &QTimer::timeout, &frame, [&frame, poll, quitFile] {
        if (!QFile::exists(quitFile))
            return;
        // Stopped before the window is closed: the file still exists, so another tick would report
        // the tabs and ask for the close again.
        poll->stop();
        auto *tabs = frame.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            // A tab that holds no DrawWidget still gets its line, with an empty path.
            const auto *view = qobject_cast<DrawWidget *>(tabs->widget(i));
            report(QStringLiteral("test-hook tab: %1|%2")
                       .arg(tabs->tabText(i), view ? view->GetFileParam().localFilePath : QString()));
        }
        frame.CloseWindowSlot();
    });
    poll->start(100);
}

} // namespace TestHooks
