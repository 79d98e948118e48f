#include "dialogseam.h"
#include "installtransaction.h"
#include "logcapture.h"
#include "packsettings.h"
#include "startupsteps.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "updatelock.h"

#include <QtTest>

#include <stdexcept>

// Start-up's update step against the testbed announcing a release: a package installation asks
// nothing; otherwise the question is asked, and a declined or failed update lets start-up go on.
class TestUpdateStep : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void step_data();
    void step();
    void interruptedInstallIsPutRightFirst();
    void updateUnderWayIsLeftAlone();
    void acceptedUpdateHandsTheDrawingOn();

  private:
    TestProgramDir m_programDir;
    Testbed m_testbed;
};

void TestUpdateStep::initTestCase() {
    QVERIFY2(m_testbed.isRunning(), qPrintable(m_testbed.error()));
    QVERIFY(m_testbed.writeConfig(m_programDir.path()));
    bool ok = false;
    m_testbed.call("POST", "/__testbed/release/publish", R"({"version": "2.0.0", "root": "rel"})", &ok);
    QVERIFY(ok);
}

void TestUpdateStep::step_data() {
    QTest::addColumn<bool>("package");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("package installation") << true << int(QMessageBox::Ok) << 0 << 0 << "";
    QTest::newRow("declined") << false << int(QMessageBox::Abort) << 1 << 1 << "取消更新";
    // Accepted, but no updater lies in the program folder: nothing is downloaded, the user is
    // told the update failed, and start-up goes on.
    QTest::newRow("accepted, no updater") << false << int(QMessageBox::Ok) << 2 << 1 << "开始下载更新资源包";
}

void TestUpdateStep::step() {
    QFETCH(bool, package);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, requests);
    QFETCH(QString, logLine);
    const int before = m_testbed.requests().size();
    LogCapture log;
    DialogSeam::MessageRecorder recorder{QMessageBox::StandardButton(answer)};
    PackSettings pack;
    pack.isPackage = package;
    QVERIFY(!StartUp::runUpdateStep(pack));
    QCOMPARE(recorder.messages.size(), questions);
    QCOMPARE(m_testbed.requests().size() - before, requests);
    if (!logLine.isEmpty())
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
    QCOMPARE(QFileInfo::exists(m_programDir.filePath("rel/2.0.0/notes/release-notes.txt.bak")), requests > 1);
}

// An updater killed after it put the first new file in place (here: an exception out of the
// install at that step): the next start rolls it back before anything reads the version.
void TestUpdateStep::interruptedInstallIsPutRightFirst() {
    QVERIFY(m_programDir.write("a.txt", "old a"));
    QVERIFY(m_programDir.write("updateconfig.json", R"({"VerSion":"1.0"})"));
    QVERIFY(m_programDir.write("dl/a.txt.bak", "new a"));
    QVERIFY(m_programDir.write("dl/updateconfig.json.bak", R"({"VerSion":"2.0"})"));
    const QList<InstallItem> items{{m_programDir.filePath("dl/a.txt.bak"), "a.txt"},
                                   {m_programDir.filePath("dl/updateconfig.json.bak"), "updateconfig.json"}};
    QVERIFY_EXCEPTION_THROWN(installAll(m_programDir.path(), items,
                                        [](const QString &step) {
                                            if (step == "swapped:1")
                                                throw std::runtime_error("killed");
                                        }),
                             std::runtime_error);
    QVERIFY(QFile::exists(m_programDir.filePath(".tarnwick-update-journal.json")));

    LogCapture log;
    PackSettings pack;
    pack.isPackage = true; // put right in a package installation too, where no check follows
    QVERIFY(!StartUp::runUpdateStep(pack));
    QVERIFY2(!log.linesStartingWith("an earlier update: rolled back").isEmpty(), qPrintable(log.lines().join('\n')));
    QFile a(m_programDir.filePath("a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("old a"));
    QVERIFY(!QFile::exists(m_programDir.filePath(".tarnwick-update-journal.json")));
    QVERIFY(!QFile::exists(m_programDir.filePath(".a.txt.tw-update-old")));
    QVERIFY(!QFile::exists(m_programDir.filePath(".updateconfig.json.tw-update-new")));
}

void TestUpdateStep::updateUnderWayIsLeftAlone() {
    UpdateLock updater(m_programDir.path());
    QCOMPARE(updater.tryLock(), UpdateLock::Result::Locked);
    const int before = m_testbed.requests().size();
    LogCapture log;
    DialogSeam::MessageRecorder recorder;
    QVERIFY(!StartUp::runUpdateStep(PackSettings()));
    QCOMPARE(recorder.messages.size(), 0);
    QCOMPARE(m_testbed.requests().size(), before);
    QVERIFY(log.lines().contains("an update of this installation is under way: no update check"));
    QVERIFY(!StartUp::putRightInterruptedInstall());
}

// A start with a drawing accepts the update: the updater is told to start the program again with
// that drawing, made absolute against this start's working folder.
void TestUpdateStep::acceptedUpdateHandsTheDrawingOn() {
    const QString record = m_programDir.filePath("update.record");
    const QByteArray target = QFile::encodeName(record);
    QVERIFY(m_programDir.write("update", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + target + ".tmp'\nmv '" +
                                             target + ".tmp' '" + target + "'\n"));
    QVERIFY(QFile::setPermissions(m_programDir.filePath("update"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto cleanUp = qScopeGuard([this] {
        QFile::remove(m_programDir.filePath("update"));
        QDir(m_programDir.filePath("rel")).removeRecursively();
    });
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    DialogSeam::MessageRecorder recorder{QMessageBox::Ok};
    const bool started = StartUp::runUpdateStep(PackSettings(), QStringLiteral("drawings/plan 1.dxf"));
    QDir::setCurrent(previous);
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(file.readAll()),
             QStringLiteral("rel/2.0.0\nTarnwickCAD\nrel\n%1/drawings/plan 1.dxf\n").arg(cwd.path()));
}

QTEST_MAIN(TestUpdateStep)
#include "tst_updatestep.moc"
