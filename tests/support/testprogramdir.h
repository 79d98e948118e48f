#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh temporary program folder for one test binary: TARNWICK_PROGRAM_DIR points at it
// while the object lives.
class TestProgramDir {
public:
    TestProgramDir();
    ~TestProgramDir();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes bytes to a file under the folder, creating sub-folders; false on failure.
    bool write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The source tree (tests read fixtures and scripts from it).
QString sourceDir();
