#include "drawingfixture.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "filesizelimit.h"
#include "zodivozlib.h"

#include <QAtomicInt>
#include <QFile>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZoDivoZLib;

// Opening and saving through the control, on a pool worker as the drawing view does it, and what
// the control does with files it cannot read.
class TestControlFiles : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openOnAWorkerDeliversEventsAfterTheCall();
    void unreadableFilesFailClearlyAndAreNeverOverwritten_data();
    void unreadableFilesFailClearlyAndAreNeverOverwritten();
    void firstOverwriteKeepsTheOriginalAsBak();
    void backupIsAsPrivateAsTheDrawing_data();
    void backupIsAsPrivateAsTheDrawing();
    void saveOnAFullDiskKeepsTheFileAndFails_data();
    void saveOnAFullDiskKeepsTheFileAndFails();
    void saveToAnotherSuffixIsRefused();
    void modifiedFollowsChangesAndSaves();
    void storedCopyMarksOnlyItsOwnRevisionSaved_data();
    void storedCopyMarksOnlyItsOwnRevisionSaved();
    void saveAsMakesTheNewFileTheDrawingsOwn();
    void contentTheEngineCannotKeepIsReported();

  private:
    // Runs `work` on the global pool while this thread processes events other than user input,
    // as the drawing view waits for its open and save tasks.
    template <class Work> auto runOnWorker(Work work);
    QString message() { return m_control->dynamicCall("LastFileMessage()").toString(); }

    std::unique_ptr<EngineModule> m_module;
    QString m_layered;
    std::unique_ptr<QAxWidget> m_control;
};

template <class Work> auto TestControlFiles::runOnWorker(Work work) {
    QFuture<decltype(work())> future = QtConcurrent::run(work);
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    return future.result();
}

void TestControlFiles::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_layered = m_module->tempPath(QStringLiteral("layered.dxf"));
    const QString error = DrawingFixture::writeLayered(m_layered);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestControlFiles::init() {
    m_control = std::make_unique<QAxWidget>(ZoDivoZ::classId());
    ZoDivoZ(m_control.get()).SetIniset(QStringLiteral("ObjectModifyEvent=Y"));
}

void TestControlFiles::cleanup() {
    m_control.reset();
}

void TestControlFiles::openOnAWorkerDeliversEventsAfterTheCall() {
    QAtomicInt callEnded = 0;
    QList<bool> endedWhenDelivered;
    QList<bool> onGuiThread;
    connect(m_control.get(), &QAxWidget::OpenFileComplete, this, [&] {
        endedWhenDelivered << (callEnded.loadAcquire() == 1);
        onGuiThread << (QThread::currentThread() == thread());
    });
    QAxWidget *control = m_control.get();
    const bool opened = runOnWorker([control, &callEnded, this] {
        ZoDivoZ proxy(control);
        const bool ok = proxy.OpenDwgFile(m_layered);
        proxy.ZoomAll();
        QThread::msleep(50); // time for an event that escaped early to be delivered meanwhile
        callEnded.storeRelease(1);
        return ok;
    });
    QVERIFY(opened);
    QTRY_COMPARE(endedWhenDelivered.size(), 1);
    // Delivered on the GUI thread, and not while the worker's task still ran.
    QCOMPARE(endedWhenDelivered, QList<bool>{true});
    QCOMPARE(onGuiThread, QList<bool>{true});
    QVERIFY(message().isEmpty());
    const bool modified = runOnWorker([control] { return ZoDivoZ(control).IsModifyed(); });
    QVERIFY(!modified);
    IVxDrawResbuf *layouts = ZoDivoZ(control).GetAllLayoutName();
    QCOMPARE(layouts->AtString(0), QStringLiteral("Model"));
}

void TestControlFiles::unreadableFilesFailClearlyAndAreNeverOverwritten_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("messagePart"); // the message names what was wrong
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("DWG") << QByteArray("AC1015\0\0\0\0\0\0\x01\x02", 14) + QByteArray(200, '\x7f')
                         << "AC1015";
    QTest::newRow("binary DXF") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(100, '\x01')
                                << QString();
    QTest::newRow("random bytes") << QByteArray("\x13\x88\xfe\x00\xa5\x5a\x01\xff", 8).repeated(64)
                                  << QString();
    QTest::newRow("truncated DXF") << QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC10")
                                   << QString();
}

void TestControlFiles::unreadableFilesFailClearlyAndAreNeverOverwritten() {
    QFETCH(QByteArray, content);
    QFETCH(QString, messagePart);
    const QString path = m_module->tempPath(QStringLiteral("bad-%1.dwg").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QSignalSpy opened(m_control.get(), &QAxWidget::OpenFileComplete);
    ZoDivoZ control(m_control.get());
    QVERIFY(!control.OpenDwgFile(path));
    QVERIFY(!message().isEmpty());
    if (!messagePart.isEmpty())
        QVERIFY2(message().contains(messagePart), qPrintable(message()));
    // The empty drawing now shown must never replace the file it failed to open.
    QVERIFY(!control.SaveDwgFile(path));
    QVERIFY(!message().isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QVERIFY(!QFile::exists(path + QStringLiteral(".bak")));
    // Saving it elsewhere is fine, and does not lift the protection.
    const QString elsewhere =
        m_module->tempPath(QStringLiteral("elsewhere-%1.dxf").arg(QTest::currentDataTag()));
    QVERIFY2(control.SaveDwgFile(elsewhere), qPrintable(message()));
    QVERIFY(!control.SaveDwgFile(path));
    // Nor does a save as elsewhere, nor is a save as onto it let through.
    QVERIFY2(control.SaveDwgFileAs(elsewhere), qPrintable(message()));
    QVERIFY(!control.SaveDwgFile(path));
    QVERIFY(!control.SaveDwgFileAs(path));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    file.close();
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 0);
}

void TestControlFiles::firstOverwriteKeepsTheOriginalAsBak() {
    const QString path = m_module->tempPath(QStringLiteral("bak.dxf"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    QVERIFY(QFile::copy(m_layered, path));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    ZoDivoZ control(m_control.get());
    QVERIFY(control.OpenDwgFile(path));
    // Saved on a worker, as the drawing view saves.
    QAxWidget *widget = m_control.get();
    const bool saved = runOnWorker([widget, path] { return ZoDivoZ(widget).SaveDwgFile(path); });
    QVERIFY2(saved, qPrintable(message()));
    QFile bak(path + QStringLiteral(".bak"));
    QVERIFY(bak.open(QIODevice::ReadOnly));
    QCOMPARE(bak.readAll(), before);
    bak.close();
    // A second save keeps the backup of the original, not of the first save.
    QVERIFY(control.SaveDwgFile(path));
    QVERIFY(bak.open(QIODevice::ReadOnly));
    QCOMPARE(bak.readAll(), before);
    // The saved file opens again.
    QAxWidget again(ZoDivoZ::classId());
    QVERIFY2(ZoDivoZ(&again).OpenDwgFile(path),
             qPrintable(again.dynamicCall("LastFileMessage()").toString()));
}

void TestControlFiles::backupIsAsPrivateAsTheDrawing_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("anotherUsers"); // the drawing belongs to another user (root saves it)
    QTest::addColumn<bool>("oldBackup");    // a readable backup of an earlier session is there
    QTest::newRow("owner only") << 0600 << false << false;
    QTest::newRow("owner and group read") << 0640 << false << false;
    QTest::newRow("everyone reads") << 0644 << false << false;
    QTest::newRow("owner only, over an old readable backup") << 0600 << false << true;
    QTest::newRow("another user's, owner only") << 0600 << true << false;
}

void TestControlFiles::backupIsAsPrivateAsTheDrawing() {
    QFETCH(int, mode);
    QFETCH(bool, anotherUsers);
    QFETCH(bool, oldBackup);
    if (anotherUsers && ::geteuid() != 0)
        QSKIP("only root saves another user's drawing");
    const QString path = m_module->tempPath(QStringLiteral("private.dxf"));
    const QByteArray bak = QFile::encodeName(path + QStringLiteral(".bak"));
    QFile::remove(path);
    QFile::remove(QFile::decodeName(bak));
    QVERIFY(QFile::copy(m_layered, path));
    const QByteArray drawing = QFile::encodeName(path);
    QCOMPARE(::chmod(drawing.constData(), mode_t(mode)), 0);
    const uid_t owner = anotherUsers ? 65534 : ::geteuid();
    if (anotherUsers)
        QCOMPARE(::chown(drawing.constData(), owner, 65534), 0);
    if (oldBackup) {
        QFile old(QFile::decodeName(bak));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QCOMPARE(::chmod(bak.constData(), 0644), 0);
    }
    ZoDivoZ control(m_control.get());
    QVERIFY(control.OpenDwgFile(path));
    QVERIFY2(control.SaveDwgFile(path), qPrintable(message()));
    struct stat info {};
    QCOMPARE(::stat(bak.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(info.st_uid, owner);
    // The drawing itself stays as it was: its mode and its owner.
    QCOMPARE(::stat(drawing.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(info.st_uid, owner);
}

// Writes past half the drawing's size fail for real (as on a full disk). The save must say so, keep the file
// byte for byte and leave no temporary behind, both when it also makes the session's backup and when the
// backup was made by an earlier save (then nothing but the save itself protects the file).
void TestControlFiles::saveOnAFullDiskKeepsTheFileAndFails_data() {
    QTest::addColumn<bool>("backedUpBefore");
    QTest::newRow("first save of the session") << false;
    QTest::newRow("later save, backup already made") << true;
}

void TestControlFiles::saveOnAFullDiskKeepsTheFileAndFails() {
    QFETCH(bool, backedUpBefore);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("full.dxf"));
    QVERIFY(QFile::copy(m_layered, path));
    ZoDivoZ control(m_control.get());
    control.MakeCurrentOcx();
    QVERIFY(control.OpenDwgFile(path));
    if (backedUpBefore)
        QVERIFY2(control.SaveDwgFile(path), qPrintable(message()));
    VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QVERIFY(control.IsModifyed());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(before.size() > 1024);

    bool saved = true;
    {
        FileSizeLimit limit(rlim_t(before.size() / 2)); // the new drawing cannot fit
        QAxWidget *widget = m_control.get();
        saved = runOnWorker([widget, path] { return ZoDivoZ(widget).SaveDwgFile(path); });
    }
    QVERIFY(!saved);
    QVERIFY2(message().contains(QStringLiteral("full.dxf")), qPrintable(message()));
    QVERIFY(control.IsModifyed());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, backedUpBefore ? QStringList({QStringLiteral("full.dxf"), QStringLiteral("full.dxf.bak")})
                                  : QStringList({QStringLiteral("full.dxf")}));
}

void TestControlFiles::saveToAnotherSuffixIsRefused() {
    const QString path = m_module->tempPath(QStringLiteral("drawing.txt"));
    QVERIFY(!ZoDivoZ(m_control.get()).SaveDwgFile(path));
    QVERIFY(!message().isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestControlFiles::modifiedFollowsChangesAndSaves() {
    ZoDivoZ control(m_control.get());
    control.MakeCurrentOcx();
    QVERIFY(control.OpenDwgFile(m_layered));
    QVERIFY(!control.IsModifyed());
    QSignalSpy modified(m_control.get(), &QAxWidget::ObjectModifyed);
    VxDrawApplication app;
    IVxDrawLayerTableRecord *walls =
        app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false);
    walls->SetIsOff(true);
    QVERIFY(control.IsModifyed());
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.first().at(0).toLongLong(), walls->ObjectID());
    QCOMPARE(modified.first().at(1).toBool(), false);
    // A copy saved elsewhere leaves the drawing modified: its own file does not hold the change.
    const QString copy = m_module->tempPath(QStringLiteral("modified.dxf"));
    QVERIFY(control.SaveDwgFile(copy));
    QVERIFY(control.IsModifyed());
    // Once a copy is stored for good (a cloud save), the drawing counts as saved until the next change.
    QString revision;
    QVERIFY(control.SaveDwgCopyRevision(copy, revision));
    QVERIFY(!revision.isEmpty());
    QVERIFY(control.IsModifyed());
    QVERIFY(control.MarkSaved(revision));
    QVERIFY(!control.IsModifyed());
    walls->SetIsOff(false);
    QVERIFY(control.IsModifyed());
}

// A cloud save uploads a copy and files its record while the user goes on; the drawing counts as
// saved only when it is still what that copy holds, whatever else was saved or copied meanwhile.
void TestControlFiles::storedCopyMarksOnlyItsOwnRevisionSaved_data() {
    QTest::addColumn<QStringList>("steps"); // copy <name>, edit, other copy, reopen, mark <name>
    QTest::addColumn<QList<bool>>("marks"); // what each mark answers, in order
    QTest::addColumn<bool>("modified");     // at the end
    QTest::newRow("nothing changed since the copy")
        << QStringList{"copy a", "mark a"} << QList<bool>{true} << false;
    QTest::newRow("an edit after the copy")
        << QStringList{"copy a", "edit", "mark a"} << QList<bool>{false} << true;
    QTest::newRow("another copy written after the edit (a recovery copy)")
        << QStringList{"copy a", "edit", "other copy", "mark a"} << QList<bool>{false} << true;
    QTest::newRow("a second copy after the edit, the first marked last")
        << QStringList{"copy a", "edit", "copy b", "mark b", "mark a"} << QList<bool>{true, false} << false;
    QTest::newRow("a second copy after the edit, the first marked first")
        << QStringList{"copy a", "edit", "copy b", "mark a", "mark b"} << QList<bool>{false, true} << false;
    QTest::newRow("the second copy never stored")
        << QStringList{"copy a", "edit", "copy b", "mark a"} << QList<bool>{false} << true;
    QTest::newRow("another drawing opened since the copy")
        << QStringList{"copy a", "reopen", "edit", "mark a"} << QList<bool>{false} << true;
    QTest::newRow("no token") << QStringList{"edit", "mark none"} << QList<bool>{false} << true;
    QTest::newRow("a token not of this control")
        << QStringList{"edit", "mark forged"} << QList<bool>{false} << true;
}

void TestControlFiles::storedCopyMarksOnlyItsOwnRevisionSaved() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, marks);
    QFETCH(bool, modified);
    ZoDivoZ control(m_control.get());
    control.MakeCurrentOcx();
    QVERIFY(control.OpenDwgFile(m_layered));
    VxDrawApplication app;
    const auto edit = [&app] {
        IVxDrawLayerTableRecord *walls = app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false);
        walls->SetIsOff(!walls->IsOff());
    };
    edit(); // the copies are of a changed drawing
    QMap<QString, QString> revisions{{"none", QString()}, {"forged", QStringLiteral("1.999999")}};
    QList<bool> answers;
    for (const QString &step : steps) {
        const QString name = step.section(QLatin1Char(' '), -1);
        if (step.startsWith(QLatin1String("copy "))) {
            const QString path = m_module->tempPath(QStringLiteral("upload-%1.dxf").arg(name));
            // On a worker, as the upload task makes it.
            QAxWidget *widget = m_control.get();
            QString revision;
            QVERIFY(runOnWorker(
                [widget, path, &revision] { return ZoDivoZ(widget).SaveDwgCopyRevision(path, revision); }));
            revisions[name] = revision;
        } else if (step == QLatin1String("edit")) {
            edit();
        } else if (step == QLatin1String("other copy")) {
            QVERIFY(control.SaveDwgCopy(m_module->tempPath(QStringLiteral("other.dxf"))));
        } else if (step == QLatin1String("reopen")) {
            QVERIFY(control.OpenDwgFile(m_layered));
        } else {
            QVERIFY2(revisions.contains(name), qPrintable(step));
            answers << control.MarkSaved(revisions.value(name));
        }
    }
    QCOMPARE(answers, marks);
    QCOMPARE(control.IsModifyed(), modified);
    if (revisions.contains(QStringLiteral("b")))
        QVERIFY(revisions.value(QStringLiteral("a")) != revisions.value(QStringLiteral("b")));
}

// 另存为: the file chosen becomes the drawing's own. Saving there clears the modified state; the
// file it was opened from is only a copy now.
void TestControlFiles::saveAsMakesTheNewFileTheDrawingsOwn() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString a = folder.filePath(QStringLiteral("a.dxf"));
    const QString b = folder.filePath(QStringLiteral("b.dxf"));
    QVERIFY(QFile::copy(m_layered, a));
    ZoDivoZ control(m_control.get());
    control.MakeCurrentOcx();
    QVERIFY(control.OpenDwgFile(a));
    VxDrawApplication app;
    IVxDrawLayerTableRecord *walls =
        app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false);
    walls->SetIsOff(true);
    QVERIFY(control.IsModifyed());
    // On a worker, as the drawing view saves.
    QAxWidget *widget = m_control.get();
    QVERIFY2(runOnWorker([widget, b] { return ZoDivoZ(widget).SaveDwgFileAs(b); }), qPrintable(message()));
    QVERIFY(!control.IsModifyed());
    walls->SetIsOff(false);
    QVERIFY(control.IsModifyed());
    QVERIFY2(control.SaveDwgFile(b), qPrintable(message()));
    QVERIFY(!control.IsModifyed());
    walls->SetIsOff(true);
    QVERIFY(control.SaveDwgFile(a));
    QVERIFY(control.IsModifyed());
    // b holds the last save to it (Walls on), a the copy after it (Walls off).
    QAxWidget reader(ZoDivoZ::classId());
    for (const auto &[path, isOff] : {std::pair<QString, bool>{b, false}, {a, true}}) {
        ZoDivoZ other(&reader);
        other.MakeCurrentOcx();
        QVERIFY(other.OpenDwgFile(path));
        VxDrawApplication otherApp;
        QCOMPARE(otherApp.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->IsOff(),
                 isOff);
    }
    control.MakeCurrentOcx();
}

void TestControlFiles::contentTheEngineCannotKeepIsReported() {
    const QString path = m_module->tempPath(QStringLiteral("unkept.dxf"));
    bool ok = false;
    QString error;
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_line((0, 0), (1, 1))
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])
doc.saveas(sys.argv[1])
)"),
              {path}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    ZoDivoZ control(m_control.get());
    QVERIFY(control.OpenDwgFile(path));
    QVERIFY2(message().contains(QLatin1String("3DFACE")), qPrintable(message()));
}

QTEST_MAIN(TestControlFiles)
#include "tst_controlfiles.moc"
