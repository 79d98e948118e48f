#include "companion.h"
#include "processes.h"
#include "testbed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and brackets, so read after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The installation's programs as a user counts them: a child one of them forks shares its
// executable only until it starts its own, so it is not one more program.
QList<qint64> programsInFolder(const QString &folder) {
    const QList<qint64> ids = processIdsInFolder(folder);
    QList<qint64> programs;
    for (const qint64 id : ids)
        if (!ids.contains(parentOf(id)))
            programs << id;
    return programs;
}

QString executableOf(qint64 pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}
} // namespace

// The whole update chain on a copy of the build in a temporary folder: the testbed announces a
// version whose files lie in its storage, the program asks (the test hook answers "确定"),
// downloads it, hands over to the real updater and ends; the updater installs the files and
// starts the program again, which then finds the new version installed.
class TestUpdateProcess : public QObject {
    Q_OBJECT
  private slots:
    void acceptedUpdateIsInstalledAndTheProgramRestarts();
    void cleanup();

  private:
    QStringList logLines() const;

    QTemporaryDir m_install;
    QTemporaryDir m_work;
};

QStringList TestUpdateProcess::logLines() const {
    QStringList lines;
    QDir logs(m_install.filePath(QStringLiteral("log")));
    for (const QString &name : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        lines += QString::fromUtf8(readFile(logs.filePath(name)))
                     .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

void TestUpdateProcess::cleanup() {
    // Whatever still runs from the temporary installation ends with the test.
    stopProcessesInFolder(m_install.path(), 2000);
}

void TestUpdateProcess::acceptedUpdateIsInstalledAndTheProgramRestarts() {
    ParleySocketDir parley;
    Testbed testbed;
    QVERIFY2(testbed.isRunning(), qPrintable(testbed.error()));
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char *name : {"TarnwickCAD", "update", "LumbraX.ocx"})
        QVERIFY(QFile::copy(bin + "/" + name, m_install.filePath(QString::fromLatin1(name))));
    QVERIFY(testbed.writeConfig(m_install.path()));
    QVERIFY(QDir().mkpath(m_work.filePath("cwd")));

    const QByteArray installedConfig = R"({"UpdateTime": "", "VerSion": "2.0.0"})";
    const QJsonObject files{
        {"updateconfig.json", QString::fromLatin1(installedConfig.toBase64())},
        {"notes/", ""},
        {"notes/release-notes.txt", QString::fromLatin1(QByteArray("new notes").toBase64())}};
    bool ok = false;
    testbed.call(
        "POST", "/__testbed/release/publish",
        QJsonDocument(
            QJsonObject{{"version", "2.0.0"}, {"root", "rel"}, {"updater", "update"}, {"files", files}})
            .toJson(),
        &ok);
    QVERIFY(ok);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TARNWICK_PROGRAM_DIR");
    env.insert("TARNWICK_CONTROL_REGISTRY", m_work.filePath("controlregistry.json"));
    env.insert("TARNWICK_INSTANCE_SOCKET", m_work.filePath("instance.sock"));
    env.insert("TARNWICK_ANALYTICS_URL", testbed.baseUrl() + "/sa?project=production");
    env.insert("TARNWICK_TEST_ANSWER_MESSAGES", "1");
    env.insert("TARNWICK_TEST_QUIT_FILE", m_work.filePath("quit"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(m_work.filePath("cwd"));
    program.start(m_install.filePath("TarnwickCAD"), QStringList());
    QVERIFY(program.waitForFinished(120000));
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("test-hook message: 提示|有新版本，是否更新！"), qPrintable(output));
    QVERIFY2(!output.contains("test-hook ready"), "the first run shows no window");

    // The updater installs the version and deletes the download.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_install.filePath("rel")), 60000);
    QCOMPARE(readFile(m_install.filePath("updateconfig.json")), installedConfig);
    QCOMPARE(readFile(m_install.filePath("notes/release-notes.txt")), QByteArray("new notes"));
    QVERIFY(QFileInfo(m_install.filePath("TarnwickCAD")).isExecutable());

    // The restarted program reports the new version and asks nothing; it runs in our working folder.
    QTRY_VERIFY_WITH_TIMEOUT(logLines().filter("installed version: 2.0.0").size() == 1, 120000);
    // The updater, which also runs from the installation, ends right after starting the program.
    const QString installed = QFileInfo(m_install.filePath("TarnwickCAD")).canonicalFilePath();
    QList<qint64> running;
    QTRY_VERIFY_WITH_TIMEOUT((running = programsInFolder(m_install.path())).size() == 1 &&
                                 executableOf(running.first()) == installed,
                             30000);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(running.first())).symLinkTarget(),
             QFileInfo(m_work.filePath("cwd")).canonicalFilePath());
    QVERIFY(logLines().filter("有新版本").isEmpty());

    QFile quit(m_work.filePath("quit"));
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QTRY_VERIFY_WITH_TIMEOUT(processIdsInFolder(m_install.path()).isEmpty(), 60000);
}

QTEST_MAIN(TestUpdateProcess)
#include "tst_updateprocess.moc"
