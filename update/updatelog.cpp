/*
 * Turns the bytes written to a QIODevice into time-stamped lines of a log file, echoing them to
 * standard output as they arrive. writeData cuts the stream at newlines, and appendLine opens the
 * file on the first line.
 */
#include "updatelog.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UpdateLog::UpdateLog(const QString &installFolder)
    : m_folder(installFolder + QStringLiteral("/log")),
      m_path(m_folder + QStringLiteral("/update-") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddhhmmsszzz")) +
             QStringLiteral(".txt")) {
    // QIODevice refuses writes until it is open; this creates no file yet.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

UpdateLog::~UpdateLog() {
    // A last line without a newline is still written, before the close because appendLine may have
    // to open the file.
    if (!m_partial.isEmpty())
        appendLine(m_partial);
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 UpdateLog::writeData(const char *data, qint64 size) {
    std::fwrite(data, 1, size_t(size), stdout);
    std::fflush(stdout);
    m_partial.append(data, int(size));
    // "ab\ncd" appends "ab" and keeps "cd" for the next call.
    for (int end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
        appendLine(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
    return size;
}

void UpdateLog::appendLine(const QByteArray &line) {
    if (m_failed)
        return;
    if (m_fd < 0) {
        const QByteArray folder = QFile::encodeName(m_folder);
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
            // Final: later lines skip the file without retrying.
            m_failed = true;
            return;
        }
        // O_NOFOLLOW refuses a link at this name; O_CLOEXEC keeps the descriptor from programs
        // executed later.
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_failed = true;
            return;
        }
    }
    const QByteArray bytes =
        QDateTime::currentDateTime().toString(QStringLiteral("(yyyy-MM-dd hh:mm:ss) ")).toUtf8() + line +
        "\r\n";
    // write may take only part of the bytes, so done marks where to resume.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // this line is lost; the next one tries again
        done += n;
    }
}
