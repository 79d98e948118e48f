/*
 * Points TARNWICK_PROGRAM_DIR at a temporary folder for an object's lifetime and fills that folder
 * with files for the test.
 */
#include "testprogramdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestProgramDir::TestProgramDir() : m_previous(qgetenv("TARNWICK_PROGRAM_DIR")) {
    if (m_dir.isValid())
        qputenv("TARNWICK_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
}

TestProgramDir::~TestProgramDir() {
    if (m_previous.isEmpty())
        qunsetenv("TARNWICK_PROGRAM_DIR");
    else
        qputenv("TARNWICK_PROGRAM_DIR", m_previous);
}

bool TestProgramDir::write(const QString &name, const QByteArray &bytes) const {
    const QString path = m_dir.filePath(name);
    // QFile creates no folders, so a name such as "a/b.txt" needs "a" made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString sourceDir() { return QString::fromLocal8Bit(qgetenv("TW_SOURCE_DIR")); }
