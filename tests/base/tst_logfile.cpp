/*
 * Checks the log at three levels: the file name built from a time, the text of a single line, and
 * what the installed handler leaves on disk. The two handler cases share one program folder, and
 * slot order matters between them: the first expects no log folder yet, the second appends to the
 * file the first one made. Expected lines are built from a fixed time, while lines read back from
 * disk are matched by pattern, as their time is not known. The blocked-folder case starts this
 * same program again, so that its handler meets its first message in a fresh process.
 */
#include "logmessagehandler.h"
#include "testprogramdir.h"

#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {
// Group 1 is the level word with its colon, empty for info messages; group 2 is the message. The
// day name follows the system locale, so anything but a closing bracket is accepted there.
const QString kLineRe = QStringLiteral(
    R"(^(Debug:|Warning:|Critical:|Fatal:|) File:\([^)]*\) Line:\(\d+\) \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [^)]+\) (.*)$)");

// Gives bare file names, so callers put "log/" in front again. A missing folder gives an empty
// list, which then fails the callers' check for exactly one file.
QStringList logFiles(const QString &programDir) {
    return QDir(programDir + QStringLiteral("/log")).entryList(QDir::Files);
}
} // namespace

class TestLogFile : public QObject {
    Q_OBJECT
private slots:
    void fileNameFromFirstMessageTime();
    void lineLayout_data();
    void lineLayout();
    void handlerWritesOneFileOfWholeLines();
    void concurrentWritersGiveWholeLines();
    void unwritableLogFolderDoesNotCrash();

private:
    // One program folder for the whole run: the handler fixes its file at the first message.
    std::unique_ptr<TestProgramDir> m_dir = std::make_unique<TestProgramDir>();
};

void TestLogFile::fileNameFromFirstMessageTime() {
    // The last argument is milliseconds: 45 is padded to 045, so the time part reads 153012045.
    // The fixed width makes names sort by time.
    const QDateTime when(QDate(2024, 3, 5), QTime(15, 30, 12, 45));
    QCOMPARE(logFileName(when), QStringLiteral("2024-03-05153012045.txt"));
    QCOMPARE(logFileName(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0, 7))), QStringLiteral("2026-12-31000000007.txt"));
}

void TestLogFile::lineLayout_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // 5 March 2024 is a Tuesday, day 2 in Qt's count from Monday. The name comes from the system
    // locale, as the expected text must hold in any language.
    const QString time = QStringLiteral("(2024-03-05 15:30:12 %1)")
                             .arg(QLocale::system().dayName(2, QLocale::ShortFormat));
    QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("注册控件")
                           << QStringLiteral("Debug: File:() Line:(0) %1 注册控件").arg(time);
    QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("w")
                             << QStringLiteral("Warning: File:() Line:(0) %1 w").arg(time);
    QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("c")
                              << QStringLiteral("Critical: File:() Line:(0) %1 c").arg(time);
    QTest::newRow("fatal") << int(QtFatalMsg) << QStringLiteral("f")
                           << QStringLiteral("Fatal: File:() Line:(0) %1 f").arg(time);
    QTest::newRow("info begins with a blank") << int(QtInfoMsg) << QStringLiteral("i")
                                              << QStringLiteral(" File:() Line:(0) %1 i").arg(time);
    // The expected text is joined with + because arg() would also put the time in place of the
    // message's own %1.
    QTest::newRow("placeholders stay literal") << int(QtDebugMsg) << QStringLiteral("%1 %2 %%3")
                                               << QStringLiteral("Debug: File:() Line:(0) ") + time + QStringLiteral(" %1 %2 %%3");
}

void TestLogFile::lineLayout() {
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2024, 3, 5), QTime(15, 30, 12, 45));
    // A null file name must give empty brackets, not a crash.
    QCOMPARE(formatLogLine(QtMsgType(type), nullptr, 0, when, message), expected);
    QVERIFY(formatLogLine(QtMsgType(type), "a.cpp", 12, when, message).contains(QStringLiteral("File:(a.cpp) Line:(12)")));
}

void TestLogFile::handlerWritesOneFileOfWholeLines() {
    QVERIFY(m_dir->isValid());
    // Holds only while no earlier slot has logged through the handler; it shows that the handler
    // makes the folder itself.
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("log"))).exists());
    // However open the umask, the log (user ids, names, paths) is the user's alone.
    const mode_t umaskBefore = ::umask(0);
    QtMessageHandler previous = qInstallMessageHandler(LogMessageHandler);
    qDebug() << "first" << QStringLiteral("text");
    qWarning("second %s", "2");
    qInfo() << "third";
    qCritical() << "fourth";
    // Handler and umask are put back before the first check on the files, because a failing check
    // returns from the slot at once.
    qInstallMessageHandler(previous);
    ::umask(umaskBefore);

    const QStringList files = logFiles(m_dir->path());
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d\d{9}\.txt$)")).match(files.first()).hasMatch());
    QFile file(m_dir->filePath(QStringLiteral("log/") + files.first()));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(QStringLiteral("log"))).constData(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. With the
    // umask at 0, exactly 0700 can only come from a mode the handler's side asks for.
    QCOMPARE(int(info.st_mode & 07777), 0700);
    QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.endsWith("\r\n"));
    // The final CR LF is cut first, or split would give an empty fifth entry. The other lines keep
    // their CR, which the loop checks for.
    const QList<QByteArray> lines = content.left(content.size() - 2).split('\n');
    QCOMPARE(lines.size(), 4);
    // The null entry stands for the info line, since QString treats null and empty as equal.
    const QStringList levels{QStringLiteral("Debug:"), QStringLiteral("Warning:"), QString(), QStringLiteral("Critical:")};
    // qDebug puts quotes around a QString but not around a plain literal, hence "text" in quotes.
    const QStringList messages{QStringLiteral("first \"text\""), QStringLiteral("second 2"), QStringLiteral("third"),
                               QStringLiteral("fourth")};
    const QRegularExpression re(kLineRe);
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(i == lines.size() - 1 || lines[i].endsWith('\r'));
        const QString line = QString::fromUtf8(lines[i]).remove(QLatin1Char('\r'));
        const auto match = re.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QCOMPARE(match.captured(1), levels[i]);
        QCOMPARE(match.captured(2), messages[i]);
        // Release builds keep the message context too: every line names its source file and line.
        QVERIFY2(line.contains(QLatin1String("tst_logfile.cpp) Line:(")) && !line.contains(QLatin1String("Line:(0)")),
                 qPrintable(line));
    }
}

void TestLogFile::concurrentWritersGiveWholeLines() {
    QtMessageHandler previous = qInstallMessageHandler(LogMessageHandler);
    const int threads = 8, perThread = 150;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // running.
        workers.emplace_back(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                qDebug().noquote() << QStringLiteral("thread-%1-msg-%2 ").arg(t).arg(i) + QString(200, QLatin1Char('x'));
        }));
        workers.back()->start();
    }
    for (auto &worker : workers)
        QVERIFY(worker->wait(60000));
    // Put back only after all workers have finished, so that every message goes through the
    // handler.
    qInstallMessageHandler(previous);

    const QStringList files = logFiles(m_dir->path());
    QCOMPARE(files.size(), 1);
    QFile file(m_dir->filePath(QStringLiteral("log/") + files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRegularExpression re(kLineRe);
    // The 200 x's make each line long, so a line torn or mixed with another thread's fails the
    // exact count.
    const QRegularExpression body(QStringLiteral(R"(^thread-(\d+)-msg-(\d+) x{200}$)"));
    QSet<QString> seen;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (raw.isEmpty())
            continue;
        QVERIFY(raw.endsWith('\r'));
        const auto match = re.match(QString::fromUtf8(raw.chopped(1)));
        QVERIFY2(match.hasMatch(), raw.constData());
        // Lines left by the single-writer case are in the same file; they must fit the layout but
        // are not counted.
        if (match.captured(2).startsWith(QStringLiteral("thread-"))) {
            QVERIFY2(body.match(match.captured(2)).hasMatch(), raw.constData());
            // Keeps the part before the blank, such as "thread-3-msg-17". With 8 x 150 = 1200
            // different keys expected, one lost message fails the final count.
            seen.insert(match.captured(2).section(QLatin1Char(' '), 0, 0));
        }
    }
    QCOMPARE(seen.size(), threads * perThread);
}

// Runs in two roles: the parent prepares the blocked folder and judges the result, the child only
// logs. The environment variable picks the role and carries the folder's path.
void TestLogFile::unwritableLogFolderDoesNotCrash() {
    if (qEnvironmentVariableIsSet("TW_LOG_CHILD")) {
        // Child run: "log" is a plain file, so neither the folder nor the file can be made.
        qputenv("TARNWICK_PROGRAM_DIR", qgetenv("TW_LOG_CHILD"));
        qInstallMessageHandler(LogMessageHandler);
        for (int i = 0; i < 3; ++i)
            qWarning() << "lost line" << i;
        qInstallMessageHandler(nullptr);
        return;
    }
    TestProgramDir blocked;
    QVERIFY(blocked.write(QStringLiteral("log"), "not a folder"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TW_LOG_CHILD"), blocked.path());
    child.setProcessEnvironment(env);
    // Naming the slot keeps the child from running the other cases.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("unwritableLogFolderDoesNotCrash")});
    QVERIFY(child.waitForFinished(30000));
    // A crash shows in the exit status, a failed check in the exit code, which QtTest sets to the
    // number of failures.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The handler's own notice goes to stderr instead of re-entering the handler.
    QVERIFY(child.readAllStandardError().contains("dir exist not"));
    QFile log(blocked.filePath(QStringLiteral("log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
