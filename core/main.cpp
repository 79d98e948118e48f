#include "logmessagehandler.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QTranslator>

// Start-up so far: the application, its translation and the run's log. The main window and the
// rest of start-up arrive as their parts are built.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QTranslator translator;
    translator.load(QStringLiteral(":/ZuRuz_resources/zh_CN.qm"));
    app.installTranslator(&translator);
    const QDateTime startTime = QDateTime::currentDateTime();

    qInstallMessageHandler(LogMessageHandler);
    qDebug() << "start-up is not complete yet: no main window in this build; started at"
             << startTime.toString(QStringLiteral("hh:mm:ss"));
    return 0;
}
