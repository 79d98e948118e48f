/*
 * Drives real drawing views against files in one temporary directory, then checks what is on disk,
 * in the view's record and in the messages shown. The engine and one source drawing are set up
 * once, and tests that save in place work on copies of that drawing. Before each test a scripted
 * save dialog and a message recorder are put in place, so a test sets m_answer before it saves and
 * reads m_saveDialogs and m_messages afterwards. Two table-driven tests check the path functions
 * alone, without a view.
 */
#include "axcallobserver.h"
#include "cringwait.h"
#include "dialogseam.h"
#include "drawingpath.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "filesizelimit.h"
#include "logcapture.h"
#include "qaxwidget.h"
#include "testprogramdir.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

using ZoDivoZLib::ZoDivoZ;

// Opening and saving through a drawing view on the real engine, on a worker while the busy ring
// turns; every saved file is read back by ezdxf.
class TestDrawWidgetFiles : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, with cleanup
    // after it, so no row sees the dialogs or the answer of another.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: it runs the one ending in _data first, then calls the other
    // once for each row, so both must be renamed together.
    void completeSavePath_data();
    void completeSavePath();
    void recordBinding_data();
    void recordBinding();

    void openThenSaveInPlace();
    void newDrawingSavedAtAChosenPathKeepsThatFile_data();
    void newDrawingSavedAtAChosenPathKeepsThatFile();
    void saveAsAlwaysAsksAndMovesTheBinding();
    void cancelledDialogSavesNothing();
    void failedSaveIsReportedAndKeepsTheRecord();
    void saveOnAFullDiskSaysSoAndKeepsTheFile();
    void saveThatCannotBackUpIsRefusedAndLogged();
    void unreadableFileIsReportedAndNeverOverwritten_data();
    void unreadableFileIsReportedAndNeverOverwritten();
    void pictureRecordAsksForADrawingPath();
    void busyRingTurnsWhileTheControlWorks();
    void typedDrawingIsSaved();

  private:
    QString tempFile(const QString &name) const { return m_dir.filePath(name); }
    QString summary(const QString &path);
    std::unique_ptr<DrawWidget> newView(const FileParam &record);

    // Members are destroyed in reverse order, so the engine module, declared first, outlives the
    // recorder and the directories.
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_programDir;
    // Shared by the whole run and deleted with its contents at the end. Files from earlier tests
    // are still there, which is why tests remove their own target first.
    QTemporaryDir m_dir;
    // Written once in initTestCase and opened or copied by later tests, so no test may save over
    // it.
    QString m_drawing;
    QStringList m_saveDialogs; // the starting paths of the save dialogs asked
    QString m_answer;          // what the save dialog answers
    std::unique_ptr<DialogSeam::MessageRecorder> m_messages;
};

void TestDrawWidgetFiles::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    // Qt Test runs no test function when initTestCase fails, so a missing engine is reported once
    // here and not by each test.
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_programDir = std::make_unique<TestProgramDir>();
    m_drawing = tempFile(QStringLiteral("source.dxf"));
    // The helper returns an error text, and an empty one means the drawing was written.
    const QString error = ViewFixture::writeDrawing(m_drawing);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDrawWidgetFiles::init() {
    m_saveDialogs.clear();
    m_answer.clear();
    DialogSeam::setSaveFileHandler(
        [this](const QString &caption, const QString &start, const QString &filter) {
            // Recorded before the caption and filter are checked, so a dialog with wrong texts
            // still counts as asked.
            m_saveDialogs << start;
            // A dialog with another caption or filter is answered like a cancelled one, so a test
            // that expects a successful save fails.
            if (caption != QStringLiteral("请选择要保存文件的路径") ||
                filter != QStringLiteral("DXF 图纸(*.dxf);;DWG 图纸(*.dwg)"))
                return QString();
            return m_answer;
        });
    m_messages = std::make_unique<DialogSeam::MessageRecorder>();
}

void TestDrawWidgetFiles::cleanup() {
    m_messages.reset();
    // The handler captured this object, so it is replaced by an empty one and not left behind
    // after the test.
    DialogSeam::setSaveFileHandler({});
}

// Reads the file back through ezdxf and returns its text summary. If that fails, the reason goes
// to the log and the empty result makes the callers' contains checks fail.
QString TestDrawWidgetFiles::summary(const QString &path) {
    QString error;
    const QString text = ViewFixture::ezdxfSummary(path, &error);
    if (text.isEmpty())
        qWarning() << error;
    return text;
}

// The caller owns the view, which has no parent. It is shown because a child widget such as the
// busy ring counts as visible only while its parents are shown.
std::unique_ptr<DrawWidget> TestDrawWidgetFiles::newView(const FileParam &record) {
    auto view = std::make_unique<DrawWidget>(record);
    view->resize(800, 500);
    view->show();
    return view;
}

void TestDrawWidgetFiles::completeSavePath_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("saved");
    // A cancelled dialog gives an empty path, which must stay empty and not become ".dwg".
    QTest::newRow("cancelled") << ""
                               << "DWG(*.dwg)"
                               << "";
    QTest::newRow("drawing suffix kept") << "/d/house.dwg"
                                         << "DXF(*.dxf)"
                                         << "/d/house.dwg";
    QTest::newRow("suffix in any case") << "/d/HOUSE.DXF"
                                        << "DWG(*.dwg)"
                                        << "/d/HOUSE.DXF";
    QTest::newRow("two dots") << "/d/a.b.dxf"
                              << "DWG(*.dwg)"
                              << "/d/a.b.dxf";
    QTest::newRow("no suffix, DWG filter") << "/d/plan"
                                           << "DWG(*.dwg)"
                                           << "/d/plan.dwg";
    QTest::newRow("no suffix, DXF filter") << "/d/plan"
                                           << "DXF(*.dxf)"
                                           << "/d/plan.dxf";
    // The dot already typed is used, so "/d/plan." gives "/d/plan.dxf" and not "/d/plan..dxf".
    QTest::newRow("trailing dot") << "/d/plan."
                                  << "DXF(*.dxf)"
                                  << "/d/plan.dxf";
    // A suffix that is not a drawing's is treated as part of the name, so the result is
    // photo.png.dwg and the picture itself is not the target.
    QTest::newRow("picture name") << "/d/photo.png"
                                  << "DWG(*.dwg)"
                                  << "/d/photo.png.dwg";
    // The doubled backslash is one character in the string. It is neither a separator nor changed
    // to a slash, so the file a\b.dwg lies directly in /d.
    QTest::newRow("backslash is a name character") << "/d/a\\b"
                                                   << "DWG(*.dwg)"
                                                   << "/d/a\\b.dwg";
    // A relative choice is made absolute against the current directory. The filter can be empty
    // because the name already has its suffix.
    QTest::newRow("relative") << "rel/x.dxf"
                              << "" << QDir::current().filePath("rel/x.dxf");
}

void TestDrawWidgetFiles::completeSavePath() {
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    // The leading :: is needed: inside the class the plain name finds this test slot, which takes
    // no arguments, before the global function.
    QCOMPARE(::completeSavePath(chosen, filter), saved);
}

void TestDrawWidgetFiles::recordBinding_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("bound");
    QTest::newRow("drawing") << "/d/house.dwg"
                             << "house"
                             << "dwg"
                             << "/d/house.dwg";
    // The name ends at the first dot and the type starts after the last, so "a" and "dwg" cannot
    // give back a.b.dwg. The bound path must still be the full one.
    QTest::newRow("two dots") << "/d/a.b.dwg"
                              << "a"
                              << "dwg"
                              << "/d/a.b.dwg";
    QTest::newRow("dxf") << "/d/b.DXF"
                         << "b"
                         << "DXF"
                         << "/d/b.DXF";
    // A picture gets a complete record but an empty bound path, so a save has no file to write to
    // without asking.
    QTest::newRow("picture") << "/d/photo.png"
                             << "photo"
                             << "png"
                             << "";
}

void TestDrawWidgetFiles::recordBinding() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, bound);
    const FileParam record = localDrawingRecord(path);
    QCOMPARE(record.fileSource, 1);
    QCOMPARE(record.fileName, name);
    QCOMPARE(record.fileType, type);
    QCOMPARE(record.fileFolder, QStringLiteral("/d"));
    QCOMPARE(boundDrawingPath(record), bound);
}

void TestDrawWidgetFiles::openThenSaveInPlace() {
    // The record keeps only "in" and "dxf" of this name. A save that joined those two would write
    // in.dxf, which is looked for below.
    const QString path = tempFile(QStringLiteral("in.place.dxf"));
    // QFile::copy does not overwrite, so a leftover from before would make the copy fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_drawing, path));
    auto view = newView(ViewFixture::recordFor(path));
    // Connected before the open, so a completion signal sent during the call is counted as well as
    // one that arrives later.
    QSignalSpy opened(view->GetAxWidget(), &QAxWidget::OpenFileComplete);
    QVERIFY(view->openFileByPath(path));
    QTRY_COMPARE(opened.count(), 1);
    QVERIFY(m_messages->messages.isEmpty());

    // The application object takes no control as argument, so this view's control has to be made
    // the current one before it is used.
    ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    // Polled, because the change is made through the engine's objects and not through the view,
    // whose flag may follow only once events run.
    QTRY_VERIFY(view->isModified());

    QVERIFY(view->saveFile2Local());
    QVERIFY(m_saveDialogs.isEmpty()); // a bound view saves without asking
    QVERIFY(!view->isModified());
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().icon, QMessageBox::Information);
    QCOMPARE(m_messages->messages.first().title, QStringLiteral("保存"));
    QCOMPARE(m_messages->messages.first().text, QStringLiteral("保存成功！"));
    // Exactly the opened file, name with two dots and all, now with the layer off.
    QVERIFY(!QFile::exists(tempFile(QStringLiteral("in.dxf"))));
    const QString saved = summary(path);
    // The changed layer proves the new state was written; the line and the circle prove the rest
    // of the drawing survived.
    QVERIFY2(saved.contains(QLatin1String("layer Walls off")), qPrintable(saved));
    QVERIFY2(saved.contains(QLatin1String("LINE Walls 0,0 100,50")), qPrintable(saved));
    QVERIFY2(saved.contains(QLatin1String("CIRCLE 0 50,50 20")), qPrintable(saved));
    const FileParam record = view->GetFileParam();
    QCOMPARE(record.fileName, QStringLiteral("in"));
    QCOMPARE(record.fileType, QStringLiteral("dxf"));
    QCOMPARE(record.fileFolder, m_dir.path());
    QCOMPARE(record.fileSource, 1);
}

void TestDrawWidgetFiles::newDrawingSavedAtAChosenPathKeepsThatFile_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "house.dwg"
                           << "house.dwg"
                           << "house";
    QTest::newRow("two dots") << "a.b.dwg"
                              << "a.b.dwg"
                              << "a";
    // The dialog starts on DXF, the content the engine writes.
    QTest::newRow("no suffix") << "plan"
                               << "plan.dxf"
                               << "plan";
    QTest::newRow("backslash in the name") << "x\\y.dxf"
                                           << "x\\y.dxf"
                                           << "x\\y";
}

void TestDrawWidgetFiles::newDrawingSavedAtAChosenPathKeepsThatFile() {
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, name);
    // A new folder for each row, so the exact listings below show a stray file or a wrongly split
    // name as well as a missing one.
    QTemporaryDir folder;
    FileParam record;
    // With a name but no folder the view is not bound to a file, so the first save asks and the
    // dialog starts at "Drawing1".
    record.fileName = QStringLiteral("Drawing1");
    auto view = newView(record);
    m_answer = folder.filePath(answer);
    QVERIFY(view->saveFile2Local());
    QCOMPARE(m_saveDialogs, QStringList{"Drawing1"});
    const QString expected = folder.filePath(file);
    QVERIFY2(QFile::exists(expected), qPrintable(QDir(folder.path()).entryList().join(',')));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{file});
    QCOMPARE(view->GetFileParam().fileName, name);
    QCOMPARE(view->GetFileParam().fileFolder, folder.path());
    // Saving to a chosen path binds the view but leaves the source at 0, whereas a record made
    // from a local file has 1.
    QCOMPARE(view->GetFileParam().fileSource, 0);

    // The next save writes the same file, without asking; the first save left no backup to make.
    QFile::remove(expected);
    // If the second save did ask, it would now get a cancelled dialog and fail.
    m_answer.clear();
    QVERIFY(view->saveFile2Local());
    QCOMPARE(m_saveDialogs.size(), 1);
    QVERIFY(QFile::exists(expected));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{file});
    QVERIFY(summary(expected).contains(QLatin1String("layouts Model")));
}

void TestDrawWidgetFiles::saveAsAlwaysAsksAndMovesTheBinding() {
    auto view = newView(ViewFixture::recordFor(m_drawing));
    QVERIFY(view->openFileByPath(m_drawing));
    const QString copy = tempFile(QStringLiteral("copy.dxf"));
    QFile::remove(copy);
    m_answer = copy;
    QVERIFY(view->saveFileSaveAs());
    // The dialog starts at the bound file's folder and name without the suffix: source.dxf is
    // offered as "source".
    QCOMPARE(m_saveDialogs, QStringList{QDir(m_dir.path()).filePath(QStringLiteral("source"))});
    QVERIFY(summary(copy).contains(QLatin1String("LINE Walls 0,0 100,50")));
    QCOMPARE(boundDrawingPath(view->GetFileParam()), copy);
    // A later save writes the copy, not the original.
    const QFileInfo before(m_drawing);
    // Once the copy is deleted, finding it after the next save means that save wrote it.
    QFile::remove(copy);
    QVERIFY(view->saveFile2Local());
    QVERIFY(QFile::exists(copy));
    QCOMPARE(QFileInfo(m_drawing).lastModified(), before.lastModified());
}

void TestDrawWidgetFiles::cancelledDialogSavesNothing() {
    FileParam record;
    record.fileName = QStringLiteral("Drawing2");
    auto view = newView(record);
    // Created after the view, so it is not there for the set-up calls. m_answer is still empty
    // from init, which makes both dialogs below cancelled, and neither may reach the control.
    AxCallRecorder recorder;
    QVERIFY(!view->saveFile2Local());
    QVERIFY(!view->saveFileSaveAs());
    QCOMPARE(m_saveDialogs.size(), 2);
    QVERIFY(m_messages->messages.isEmpty());
    QVERIFY(recorder.calls().isEmpty());
    QCOMPARE(view->GetFileParam().fileName, QStringLiteral("Drawing2"));
    QVERIFY(view->GetFileParam().fileFolder.isEmpty());
}

void TestDrawWidgetFiles::failedSaveIsReportedAndKeepsTheRecord() {
    auto view = newView(ViewFixture::recordFor(m_drawing));
    QVERIFY(view->openFileByPath(m_drawing));
    const FileParam before = view->GetFileParam();
    // The folder does not exist, so the file cannot be created there.
    m_answer = tempFile(QStringLiteral("missing-folder/x.dxf"));
    LogCapture log;
    // Drops what was captured before, leaving the lines of the failing save to be counted.
    log.clear();
    QVERIFY(!view->saveFileSaveAs());
    // The log says which file and why.
    const QStringList failed = log.linesStartingWith(QStringLiteral("save failed: ") + m_answer + QStringLiteral(": "));
    QCOMPARE(failed.size(), 1);
    // A line as long as the prefix would name the file but give no reason, so it has to be longer.
    QVERIFY2(failed.first().size() > QString(QStringLiteral("save failed: ") + m_answer + QStringLiteral(": ")).size(),
             qPrintable(failed.first()));
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().icon, QMessageBox::Critical);
    QCOMPARE(m_messages->messages.first().title, QStringLiteral("错误"));
    QVERIFY(m_messages->messages.first().text.startsWith(QStringLiteral("保存失败！")));
    QVERIFY(!QFile::exists(m_answer));
    // Still bound to the file it was: nothing was written to the new one.
    QCOMPARE(boundDrawingPath(view->GetFileParam()), boundDrawingPath(before));
    QCOMPARE(view->GetFileParam().fileName, before.fileName);
}

// A later save of the session (the backup already made) on a disk that takes only half a drawing more.
void TestDrawWidgetFiles::saveOnAFullDiskSaysSoAndKeepsTheFile() {
    const QString path = tempFile(QStringLiteral("full-disk.dxf"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_drawing, path));
    auto view = newView(ViewFixture::recordFor(path));
    QSignalSpy opened(view->GetAxWidget(), &QAxWidget::OpenFileComplete);
    QVERIFY(view->openFileByPath(path));
    QTRY_COMPARE(opened.count(), 1);
    // This save makes the backup, so the limited one below has to fail on the drawing itself.
    QVERIFY(view->saveFile2Local());
    ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QTRY_VERIFY(view->isModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Keeps half the size large enough for a write that starts and then runs out of room, not one
    // refused from the first bytes.
    QVERIFY(before.size() > 1024);
    // Removes the success message of the first save, so the single message counted below is the
    // failure.
    m_messages->messages.clear();

    bool saved = true;
    {
        FileSizeLimit limit(rlim_t(before.size() / 2)); // the new drawing cannot fit
        saved = view->saveFile2Local();
    }
    QVERIFY(!saved);
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().icon, QMessageBox::Critical);
    QVERIFY2(m_messages->messages.first().text.startsWith(QStringLiteral("保存失败！")),
             qPrintable(m_messages->messages.first().text));
    // The change is not on disk, so the view must still count as modified and a later save can
    // write it.
    QVERIFY(view->isModified());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, since a half-written file could also exist and be readable in part.
    QCOMPARE(file.readAll(), before);
}

// Something in the backup's place that no save can replace (here a folder; in a shared folder,
// another user's file): the drawing is never written over without its backup, the user is told,
// and every refused save is logged with its reason.
void TestDrawWidgetFiles::saveThatCannotBackUpIsRefusedAndLogged() {
    const QString path = tempFile(QStringLiteral("shared.dxf"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_drawing, path));
    const QString backup = path + QStringLiteral(".bak");
    QVERIFY(QDir().mkpath(backup));
    // QVERIFY and QCOMPARE leave the function when they fail. The guard removes the folder in that
    // case too, and a folder left behind would block later backups at this path.
    const auto removeBackup = qScopeGuard([backup] { QDir(backup).removeRecursively(); });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto view = newView(ViewFixture::recordFor(path));
    QVERIFY(view->openFileByPath(path));
    m_messages->messages.clear();
    LogCapture log;
    log.clear();
    // Tried twice, because a first refusal must not be remembered as a backup already made: the
    // second save has to be refused, shown and logged just the same.
    for (int attempt = 0; attempt < 2; ++attempt)
        QVERIFY(!view->saveFile2Local());
    QCOMPARE(m_messages->messages.size(), 2);
    QVERIFY2(m_messages->messages.first().text.contains(QStringLiteral("无法创建备份文件")),
             qPrintable(m_messages->messages.first().text));
    const QStringList failed = log.linesStartingWith(QStringLiteral("save failed: ") + path + QStringLiteral(": "));
    QCOMPARE(failed.size(), 2);
    QVERIFY2(failed.first().contains(QStringLiteral("无法创建备份文件")), qPrintable(failed.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestDrawWidgetFiles::unreadableFileIsReportedAndNeverOverwritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("messagePart");
    // The length 14 is given because the data holds zero bytes; without it the array would end
    // after the 6 characters of AC1015. With the 300 bytes added the file has 314.
    QTest::newRow("DWG") << "real.dwg"
                         << QByteArray("AC1015\0\0\0\0\0\0\x01\x02", 14) + QByteArray(300, '\x7f')
                         << "AC1015";
    // Begins as valid DXF and then breaks: group code 10 needs a number and gets "x", and the
    // section is never closed.
    QTest::newRow("corrupt DXF") << "corrupt.dxf"
                                 << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nx") << "";
    // Empty content means that no file is created, not that an empty one is.
    QTest::newRow("missing file") << "missing.dxf" << QByteArray() << "";
}

void TestDrawWidgetFiles::unreadableFileIsReportedAndNeverOverwritten() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, messagePart);
    const QString path = tempFile(name);
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    auto view = newView(ViewFixture::recordFor(path));
    QSignalSpy layouts(view.get(), &DrawWidget::resetAttributeSig);
    QVERIFY(!view->openFileByPath(path));
    QCOMPARE(m_messages->messages.size(), 1);
    const QString text = m_messages->messages.first().text;
    QCOMPARE(m_messages->messages.first().icon, QMessageBox::Critical);
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    if (!messagePart.isEmpty())
        QVERIFY2(text.contains(messagePart), qPrintable(text));
    // Lets the event loop run, so a signal still queued by the failed open would arrive before the
    // count is checked.
    QTest::qWait(50);
    QCOMPARE(layouts.count(), 0);

    // The view is not bound to that file: a save asks, and cancelling it writes nothing.
    QVERIFY(boundDrawingPath(view->GetFileParam()).isEmpty());
    QVERIFY(!view->saveFile2Local());
    // The count is taken before the second save below, which asks again.
    QCOMPARE(m_saveDialogs.size(), 1);
    // Even a user who picks the unreadable file itself cannot overwrite it.
    if (!content.isEmpty()) {
        m_answer = path;
        QVERIFY(!view->saveFile2Local());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void TestDrawWidgetFiles::pictureRecordAsksForADrawingPath() {
    const QString picture = tempFile(QStringLiteral("photo.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    QFile original(picture);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    auto view = newView(ViewFixture::recordFor(picture));
    view->openFileByPath(picture); // this engine reads no pictures; either way the view is unbound
    // Opening the picture may have left a message, which is not what this test is about.
    m_messages->messages.clear();
    m_answer = picture; // the user even picks the picture's own name
    QVERIFY(view->saveFile2Local());
    QCOMPARE(m_saveDialogs.size(), 1);
    // The .png ending is not a drawing suffix, so the starting DXF filter adds its own and
    // photo.png becomes photo.png.dxf.
    QVERIFY(QFile::exists(picture + QStringLiteral(".dxf")));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytes);
}

void TestDrawWidgetFiles::busyRingTurnsWhileTheControlWorks() {
    // Large enough that opening takes a while.
    const QString big = tempFile(QStringLiteral("big.dxf"));
    bool ok = false;
    QString error;
    // The script gets the target path as its first argument and writes 30000 lines there.
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for i in range(30000):
    msp.add_line((i, 0), (i, 10 + i % 7))
doc.saveas(sys.argv[1])
)"),
              {big}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    auto view = newView(ViewFixture::recordFor(big));
    QList<bool> ringShown;
    QSet<int> steps;
    bool guiThread = true;
    QTimer probe;
    probe.setInterval(5);
    // The probe writes to the locals above by reference. It is declared after them, so it is
    // destroyed before them even when a check returns early.
    connect(&probe, &QTimer::timeout, this, [&] {
        guiThread = guiThread && QThread::currentThread() == thread();
        const auto rings = view->findChildren<CRingWait *>();
        // Exactly one visible ring counts as shown; none, a hidden one or two at once record
        // false.
        ringShown << (rings.size() == 1 && rings.first()->isVisible());
        if (!rings.isEmpty())
            steps << rings.first()->step();
    });
    probe.start();
    // The call returns only when the file is open, yet the 5 ms probe has to fire meanwhile, so
    // events must be handled during the wait.
    QVERIFY(view->openFileByPath(big));
    probe.stop();
    // Timers ran while the worker opened the file: the ring was shown all the while and turned.
    QVERIFY2(!ringShown.isEmpty(), "no timer ran while the control worked");
    QVERIFY(!ringShown.contains(false));
    QVERIFY(guiThread);
    // Different steps are required only from 15 samples on, about 70 ms or more at 5 ms each. A
    // quicker open may end before the ring has moved, and that is accepted.
    QVERIFY2(steps.size() > 1 || ringShown.size() < 15, qPrintable(QString::number(ringShown.size())));
    // Afterwards the ring is gone (deleted at once, not hidden).
    QVERIFY(view->findChildren<CRingWait *>().isEmpty());
}

void TestDrawWidgetFiles::typedDrawingIsSaved() {
    FileParam record;
    record.fileName = QStringLiteral("Drawing3");
    auto view = newView(record);
    // Typing starts only when the view is ready, so that the first command is not lost.
    QVERIFY(ViewFixture::waitUntilReady(view.get()));
    auto *line = view->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    // A command, two points and a bare Return. The empty entry types nothing and ends the command,
    // which would otherwise still wait for a next point when the save comes.
    for (const char *input : {"Vx_Line", "10,20", "30,40", ""}) {
        QTest::keyClicks(line, QString::fromLatin1(input));
        QTest::keyClick(line, Qt::Key_Return);
    }
    QString running;
    QVERIFY(!ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
    QTRY_VERIFY(view->isModified());
    m_answer = tempFile(QStringLiteral("typed.dxf"));
    QVERIFY(view->saveFile2Local());
    const QString saved = summary(m_answer);
    // The 0 after LINE is the layer, in the place where the source drawing's line has Walls; the
    // typed points follow unchanged as 10,20 and 30,40.
    QVERIFY2(saved.contains(QLatin1String("LINE 0 10,20 30,40")), qPrintable(saved));
}

// The moc output is included after this line because the Q_OBJECT class is declared in a .cpp file
// and not in a header.
QTEST_MAIN(TestDrawWidgetFiles)
#include "tst_drawwidgetfiles.moc"
