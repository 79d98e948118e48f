#include "testhooks.h"

#include "dialogseam.h"
#include "drawwidget.h"
#include "mainframe.h"

#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace TestHooks {

namespace {
void report(const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

void installMessageAnswers() {
    if (qEnvironmentVariableIsEmpty("TARNWICK_TEST_ANSWER_MESSAGES"))
        return;
    DialogSeam::setMessageHandler([](const DialogSeam::MessageRequest &request) {
        report(QStringLiteral("test-hook message: %1|%2").arg(request.title, request.text));
        if (request.buttons.testFlag(QMessageBox::Ok))
            return QMessageBox::Ok;
        for (int bit = 0; bit < 32; ++bit)
            if (request.buttons & (1u << bit))
                return QMessageBox::StandardButton(1u << bit);
        return QMessageBox::NoButton;
    });
}

void watchForQuit(MainFrame &frame) {
    const QString quitFile = qEnvironmentVariable("TARNWICK_TEST_QUIT_FILE");
    if (quitFile.isEmpty())
        return;
    QTimer::singleShot(0, &frame, [] { report(QStringLiteral("test-hook ready")); });
    auto *poll = new QTimer(&frame);
    QObject::connect(poll, &QTimer::timeout, &frame, [&frame, poll, quitFile] {
        if (!QFile::exists(quitFile))
            return;
        poll->stop();
        auto *tabs = frame.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            const auto *view = qobject_cast<DrawWidget *>(tabs->widget(i));
            report(QStringLiteral("test-hook tab: %1|%2")
                       .arg(tabs->tabText(i), view ? view->GetFileParam().localFilePath : QString()));
        }
        frame.CloseWindowSlot();
    });
    poll->start(100);
}

} // namespace TestHooks
