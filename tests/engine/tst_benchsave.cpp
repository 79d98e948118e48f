// The engine benchmark's --save: after the render it saves through the engine's save path (the
// backup of the file it overwrites included), prints save_ms, and fails with the engine's message
// when the save fails. Bad arguments are refused with the usage line.
#include "dxffixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The outcome of one benchmark run. An exit code of -1 stands for a run that did not end normally,
// which none of the expected codes 0, 1 and 2 can be confused with.
struct Run {
    int exitCode = -1;
    QString out, err;
};

Run runBench(const QStringList &args) {
    QProcess process;
    process.start(QStringLiteral(BENCH_ENGINE), args);
    Run run;
    // Also false when the program could not be started, so that case gets the same message.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it is
        // still running.
        process.waitForFinished();
        run.err = QStringLiteral("bench_engine did not finish");
        return run;
    }
    // After a crash exitCode() has no meaning, hence the check of the exit status first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestBenchSave : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void savesThroughTheEngine_data();
    void savesThroughTheEngine();
    void failedSaveExitsNonZero();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();

  private:
    // Shared by all tests and deleted with the test object; the tests write their images and saved
    // drawings here.
    QTemporaryDir m_dir;
    QString m_drawing;
};

// Runs before the other tests, which all read this drawing. The block reference is there so that a
// saved copy can be recognised by its INSERT.
void TestBenchSave::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_drawing = m_dir.filePath(QStringLiteral("small.dxf"));
    QCOMPARE(makeFixture(m_drawing, QStringLiteral("R2010"), QStringLiteral(R"(
doc.blocks.new("B").add_circle((0, 0), 1)
msp.add_line((0, 0), (10, 5))
msp.add_blockref("B", (5, 5))
)")),
             QString());
}

void TestBenchSave::savesThroughTheEngine_data() {
    QTest::addColumn<bool>("withSize");
    QTest::newRow("after the size") << true;
    QTest::newRow("without a size") << false;
}

void TestBenchSave::savesThroughTheEngine() {
    QFETCH(bool, withSize);
    // The bool is formatted as a number, giving saved-1.dxf and saved-0.dxf, so neither row meets
    // the other's file or backup.
    const QString target = m_dir.filePath(QStringLiteral("saved-%1.dxf").arg(withSize));
    QFile old(target);
    // The file must exist beforehand, or there would be nothing to back up; 11 is the length of
    // "old content".
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old content") == 11);
    old.close();
    QStringList args{m_drawing, m_dir.filePath(QStringLiteral("out.png"))};
    if (withSize)
        args << QStringLiteral("200x100");
    args << QStringLiteral("--save") << target;
    const Run run = runBench(args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Matches a whole line with exactly one decimal, such as "save_ms 12.3".
    QVERIFY2(QRegularExpression(QStringLiteral("(^|\n)save_ms \\d+\\.\\d\n")).match(run.out).hasMatch(),
             qPrintable(run.out));
    QVERIFY(run.out.contains(withSize ? QStringLiteral("size 200x100") : QStringLiteral("size 1920x1080")));
    // The old file went to its backup; the new one holds the drawing.
    QFile backup(target + QStringLiteral(".bak"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("old content"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    // INSERT shows that the drawing's content was written, and EOF, the closing marker of a DXF
    // file, that the writing got to its end.
    QVERIFY(content.contains("INSERT") && content.contains("EOF"));
}

void TestBenchSave::failedSaveExitsNonZero() {
    // The parent folders do not exist, so the target cannot be created while the drawing and the
    // image path remain usable.
    const QString target = m_dir.filePath(QStringLiteral("missing/folder/saved.dxf"));
    const Run run =
        runBench({m_drawing, m_dir.filePath(QStringLiteral("out.png")), QStringLiteral("--save"), target});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QRegularExpression(QStringLiteral("(^|\n)save failed: \\S")).match(run.err).hasMatch(),
             qPrintable(run.err));
    // The time is reported for a successful save only.
    QVERIFY(!run.out.contains(QStringLiteral("save_ms")));
    QVERIFY(!QFile::exists(target));
}

void TestBenchSave::badArgumentsAreRefused_data() {
    // Each row is wrong in one way: a missing value, a wrong order or one argument too many.
    QTest::addColumn<QStringList>("tail"); // after <drawing> <out.png>
    QTest::newRow("--save without a path") << QStringList{QStringLiteral("--save")};
    QTest::newRow("--save before the size")
        << QStringList{QStringLiteral("--save"), QStringLiteral("x.dxf"), QStringLiteral("200x100")};
    QTest::newRow("extra argument") << QStringList{QStringLiteral("200x100"), QStringLiteral("extra"),
                                                   QStringLiteral("--save"), QStringLiteral("x.dxf")};
}

void TestBenchSave::badArgumentsAreRefused() {
    QFETCH(QStringList, tail);
    // The first two arguments are good ones, so a refusal comes from the tail.
    const Run run = runBench(QStringList{m_drawing, m_dir.filePath(QStringLiteral("out.png"))} + tail);
    // Distinct from the 1 of a failed save, so a caller can tell misuse from a failure.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("usage: ")), qPrintable(run.err));
}

QTEST_MAIN(TestBenchSave)
#include "tst_benchsave.moc"
