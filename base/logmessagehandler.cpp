#include "logmessagehandler.h"

#include "codepage.h"
#include "programdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogTarget {
    LogTarget()
        : folder(programDir() + QStringLiteral("/log")),
          filePath(folder + QLatin1Char('/') + logFileName(QDateTime::currentDateTime())) {}
    QMutex mutex;
    const QString folder;
    const QString filePath;
};

LogTarget &logTarget() {
    // A function-local static: built once, safely, by whichever thread logs first.
    static LogTarget target;
    return target;
}

// Set while this thread is inside the handler: anything reported meanwhile goes to stderr.
thread_local bool t_inHandler = false;

const char *levelText(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "Debug:";
    case QtWarningMsg:
        return "Warning:";
    case QtCriticalMsg:
        return "Critical:";
    case QtFatalMsg:
        return "Fatal:";
    case QtInfoMsg:
        return "";
    }
    return "";
}

// The log holds user ids, names, drawing paths and reply prefixes: its folder and files are the
// user's alone (0700, 0600), whatever the umask.
void makePrivateFolder(const QString &folder) {
    const QFileInfo info(folder);
    QDir().mkpath(info.absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

void appendPrivately(const QString &path, const QByteArray &bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
}

void writeToStderr(const QString &message) {
    const QByteArray bytes = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

} // namespace

QString logFileName(const QDateTime &when) {
    return when.toString(QStringLiteral("yyyy-MM-dd")) +
           when.toString(QStringLiteral("hh::mm::ss::zzz")).remove(QStringLiteral("::")) +
           QStringLiteral(".txt");
}

QString formatLogLine(QtMsgType type, const char *file, int line, const QDateTime &when, const QString &message) {
    const QString location = QStringLiteral("File:(%1) Line:(%2)")
                                 .arg(file ? QString::fromUtf8(file) : QString())
                                 .arg(line);
    const QString time = QLatin1Char('(') +
                         QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")) +
                         QLatin1Char(')');
    // The multi-argument arg() fills all four places in one pass, so a "%1" inside the
    // message stays as it is.
    return QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(levelText(type)), location, time, message);
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (t_inHandler) {
        writeToStderr(message);
        return;
    }
    t_inHandler = true;

    LogTarget &target = logTarget();
    if (!QDir(target.folder).exists()) {
        qDebug("dir exist not");
        makePrivateFolder(target.folder);
    }

    {
        QMutexLocker locker(&target.mutex);
        const QString line = formatLogLine(type, context.file, context.line, QDateTime::currentDateTime(), message);
        // A folder or file that cannot be written loses the line; the next message tries again.
        appendPrivately(target.filePath, toLocal8Bit(line + QStringLiteral("\r\n")));
    }

    t_inHandler = false;
}
