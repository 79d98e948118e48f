#include "dialogseam.h"
#include "logcapture.h"
#include "packsettings.h"
#include "startupsteps.h"
#include "testbed.h"
#include "testprogramdir.h"

#include <QtTest>

// Start-up's update step against the testbed announcing a release: a package installation asks
// nothing; otherwise the question is asked, and a declined or failed update lets start-up go on.
class TestUpdateStep : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void step_data();
    void step();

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
    // Accepted, but no updater lies in the program folder: start-up goes on; the request, the
    // listing and the two files of the release (its folder marker is passed over).
    QTest::newRow("accepted, no updater") << false << int(QMessageBox::Ok) << 1 << 4 << "开始下载更新资源包";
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

QTEST_MAIN(TestUpdateStep)
#include "tst_updatestep.moc"
