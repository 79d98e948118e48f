#include "programdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString programDir() {
    const QByteArray overridden = qgetenv("TARNWICK_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(overridden)).absoluteFilePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in a program without one) the running
    // executable still tells where it lies.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}
