/*
 * Runs Python code given as text, in the interpreter TW_PYTHON names or else the system one, and
 * blocks until it ends or a minute has passed.
 */
#include "ezdxf.h"

#include <QProcess>

QString runPython(const QString &script, const QStringList &args, bool *ok, QString *error) {
    QString python = QString::fromLocal8Bit(qgetenv("TW_PYTHON"));
    if (python.isEmpty())
        python = QStringLiteral("/usr/bin/python3");
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), script} + args);
    const bool finished = process.waitForFinished(60000);
    // A timeout, a crash and a nonzero exit all count as failure.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (error)
        *error += QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}
