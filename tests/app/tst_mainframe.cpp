#include "axcallobserver.h"
#include "bottompull.h"
#include "dialogseam.h"
#include "drawingpath.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "logcapture.h"
#include "mainframe.h"
#include "qaxwidget.h"
#include "secondsclock.h"
#include "settingdialog.h"
#include "testprogramdir.h"
#include "veduduwindow.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

using ZoDivoZLib::ZoDivoZ;

// The main window on the real engine: its frame, its tabs and their names, and every way a
// drawing or the window is closed, with the questions, saves and command stops each one makes.
class TestMainFrame : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frameAndColumn();
    void tabNames();
    void renames();
    void closeButtonDebounce();
    void closeFlows_data();
    void closeFlows();
    void saveAsBindsTheDrawingToItsNewFile_data();
    void saveAsBindsTheDrawingToItsNewFile();
    void withoutTabsActionsDoNothing();
    void terminationKeepsCopiesAsPrivateAsTheirDrawings_data();
    void terminationKeepsCopiesAsPrivateAsTheirDrawings();
    void windowMenu();

  private:
    QString drawingCopy(const QString &name);
    std::unique_ptr<MainFrame> newWindow();
    QTabWidget *tabs(MainFrame *window) {
        return window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    }
    QStringList tabTexts(MainFrame *window);

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
    QString m_drawing;
    qint64 m_now = 100000;
    QList<int> m_runEnds;
};

namespace {
const QString kQuestion = QStringLiteral("当前文件有未保存的内容\n需要保存当前文档吗?");

// Makes the view's drawing modified the way an edit does, and leaves a command running in it.
void modifyAndStartCommand(DrawWidget *view) {
    ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QVERIFY(ZoDivoZ(view->GetAxWidget()).IsModifyed());
    view->GetExeCommand()->ExecuteCommandString(QStringLiteral("Vx_Line"));
    QString running;
    QVERIFY(ZoDivoZ(view->GetAxWidget()).IsRuningCommand(running));
}

int modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

int countMember(const AxCallRecorder &recorder, const char *member) {
    return recorder.members().count(QByteArray(member));
}
} // namespace

void TestMainFrame::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_drawing = m_module->tempPath(QStringLiteral("source.dxf"));
    const QString error = ViewFixture::writeDrawing(m_drawing);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestMainFrame::init() {
    m_dir = std::make_unique<TestProgramDir>();
    m_runEnds.clear();
    setEpochSecondSource([this] { return m_now; });
}

void TestMainFrame::cleanup() {
    setEpochSecondSource({});
    DialogSeam::setOpenFileHandler({});
    DialogSeam::setSaveFileHandler({});
    DialogSeam::setMessageHandler({});
    m_dir.reset();
}

QString TestMainFrame::drawingCopy(const QString &name) {
    // Each copy in a folder of its own, so a test can take the folder away.
    const QString folder = m_dir->filePath(QFileInfo(name).completeBaseName());
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    return QFile::copy(m_drawing, path) ? path : QString();
}

std::unique_ptr<MainFrame> TestMainFrame::newWindow() {
    auto window = std::make_unique<MainFrame>();
    window->setRunEnd([this](int code) { m_runEnds << code; });
    return window;
}

QStringList TestMainFrame::tabTexts(MainFrame *window) {
    QStringList texts;
    for (int i = 0; i < tabs(window)->count(); ++i)
        texts << tabs(window)->tabText(i);
    return texts;
}

void TestMainFrame::frameAndColumn() {
    auto window = newWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("TarnwickCAD"));
    QCOMPARE(window->objectName(), QStringLiteral("MainFrame"));
    QCOMPARE(window->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->minimumSize(), QSize(1520, 713));
    QCOMPARE(tabTexts(window.get()), QStringList{"Drawing1"});
    QVERIFY(window->CurrentDrawWidget());
    QCOMPARE(window->CurrentDrawWidget()->GetFileParam().fileName, QStringLiteral("Drawing1"));
    QVERIFY(!window->settingDialog()->isVisible());

    window->show();
    // Top to bottom: title bar, ribbon row (112 pixels), tab widget between the side grips, bottom
    // grip.
    VedUDUWindow *bar = window->titleBar();
    auto *bottom = window->findChild<BottomPull *>();
    auto *left = window->findChild<QWidget *>(QStringLiteral("LeftPull"));
    auto *right = window->findChild<QWidget *>(QStringLiteral("RightPull"));
    QVERIFY(bottom && left && right);
    QCOMPARE(bar->height(), 38);
    QCOMPARE(bottom->height(), 5);
    QCOMPARE(left->width(), 5);
    QCOMPARE(right->width(), 5);
    QTabWidget *tabWidget = tabs(window.get());
    const auto top = [window = window.get()](QWidget *w) { return w->mapTo(window, QPoint(0, 0)); };
    QCOMPARE(top(bar).y(), 0);
    QCOMPARE(top(tabWidget).y(), bar->height() + 112);
    QCOMPARE(top(bottom).y(), top(tabWidget).y() + tabWidget->height());
    QCOMPARE(top(bottom).y() + bottom->height(), window->height());
    QCOMPARE(left->height(), tabWidget->height());
    QCOMPARE(top(left).x() + left->width(), top(tabWidget).x());
    QCOMPARE(top(right).x(), top(tabWidget).x() + tabWidget->width());
    QVERIFY(tabWidget->tabsClosable());
    QVERIFY(tabWidget->isMovable());
}

void TestMainFrame::tabNames() {
    auto window = newWindow();
    const QString plan = drawingCopy(QStringLiteral("plan.dxf"));
    QStringList asked;
    DialogSeam::setOpenFileHandler([&](const QString &caption, const QString &folder, const QString &filter) {
        asked << caption << folder << filter;
        return plan;
    });
    emit window->titleBar()->openFileSig();
    // Every drawing is listed first, under Chinese names.
    QCOMPARE(asked, (QStringList{"选择文件", "", "图纸(*.dxf *.dwg);;DXF 图纸(*.dxf);;DWG 图纸(*.dwg)"}));
    emit window->titleBar()->newFileSig();
    // Every tab added counts, the opened file's too.
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "plan", "Drawing3"}));
    QCOMPARE(window->CurrentDrawWidget()->GetFileParam().fileName, QStringLiteral("Drawing3"));
    QCOMPARE(tabs(window.get())->currentIndex(), 2);

    // The opened file is in its tab's view.
    DrawWidget *planView = qobject_cast<DrawWidget *>(tabs(window.get())->widget(1));
    QCOMPARE(planView->GetFileParam().fileFolder, QFileInfo(plan).absolutePath());
    // The drawing reached the view's engine: its layer "Walls" is there once the open completes.
    const auto hasTheDrawingsLayer = [planView] {
        ZoDivoZ(planView->GetAxWidget()).MakeCurrentOcx();
        ZoDivoZLib::VxDrawApplication app;
        ZoDivoZLib::IVxDrawDatabase *database = app.WorkingDatabase();
        ZoDivoZLib::IVxDrawLayerTable *layers = database ? database->GetLayerTable() : nullptr;
        return layers && layers->GetAt(QStringLiteral("Walls"), false) != nullptr;
    };
    QTRY_VERIFY(hasTheDrawingsLayer());

    // A cancelled dialog or a path that is no file adds nothing.
    for (const QString &answer : {QString(), m_dir->filePath(QStringLiteral("missing.dxf")), m_dir->path()}) {
        DialogSeam::setOpenFileHandler(
            [answer](const QString &, const QString &, const QString &) { return answer; });
        window->openLocalFileSlot();
        QCOMPARE(tabs(window.get())->count(), 3);
    }

    // Names from records: every ".dwg" goes, case-sensitively. Each opened drawing's tab writes
    // the line "filename"; a new drawing's does not.
    const QList<std::pair<QString, QString>> names{
        {"plan.dwg", "plan"}, {"PLAN.DWG", "PLAN.DWG"}, {"a.dwg.b.dwg", "a.b"}, {"x.dxf", "x.dxf"}};
    LogCapture log;
    log.clear();
    for (const auto &[name, text] : names) {
        FileParam record;
        record.fileSource = 2;
        record.fileName = name;
        window->AddDrawTab(record);
        QCOMPARE(tabTexts(window.get()).last(), text);
        QCOMPARE(window->CurrentDrawWidget()->GetFileParam().fileName, name);
    }
    QCOMPARE(log.lines().count(QStringLiteral("filename")), names.size());
    // Numbers count every tab ever added, the opened ones too.
    window->OnCreateNewFileSlot();
    QCOMPARE(tabTexts(window.get()).last(), QStringLiteral("Drawing8"));
    QCOMPARE(log.lines().count(QStringLiteral("filename")), names.size());

    // A removed tab's view is freed with its drawing; the next tab becomes current.
    QPointer<DrawWidget> first = qobject_cast<DrawWidget *>(tabs(window.get())->widget(0));
    QVERIFY(first);
    tabs(window.get())->setCurrentIndex(0);
    window->RemoveTab(0);
    QCOMPARE(tabTexts(window.get()).first(), QStringLiteral("plan"));
    QCOMPARE(window->CurrentDrawWidget(), planView);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(window->findChildren<DrawWidget *>().size(), tabs(window.get())->count());
}

void TestMainFrame::renames() {
    auto window = newWindow();
    FileParam record;
    record.fileSource = 2;
    record.fileName = QStringLiteral("a.dwg");
    window->AddDrawTab(record);
    window->OnCreateNewFileSlot();
    // The two-name rename acts on the first tab reading the old name, wherever the current tab is.
    window->renameCurTabText(QStringLiteral("a.dwg"), QStringLiteral("b.dwg"));
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "b", "Drawing3"}));
    window->renameCurTabText(QStringLiteral("a.dwg"), QStringLiteral("c.dwg"));
    window->renameCurTabText(QStringLiteral(".dwg"), QStringLiteral("c.dwg"));
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "b", "Drawing3"}));
    // The one-name rename gives the current tab the name, unless nothing is left of it.
    window->renameCurTabText(QStringLiteral("plan.dwg"));
    window->renameCurTabText(QStringLiteral(".dwg"));
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "b", "plan"}));
}

void TestMainFrame::closeButtonDebounce() {
    m_now = 5000;
    auto window = newWindow();
    window->OnCreateNewFileSlot();
    window->OnCreateNewFileSlot();
    window->OnCreateNewFileSlot();
    window->show();
    const auto clickClose = [&](int index) {
        QTabBar *bar = tabs(window.get())->tabBar();
        auto *button = qobject_cast<QAbstractButton *>(bar->tabButton(index, QTabBar::RightSide));
        QVERIFY(button);
        button->click();
    };
    clickClose(0); // the window's first second
    QCOMPARE(tabs(window.get())->count(), 4);
    m_now = 5001;
    clickClose(0);
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing2", "Drawing3", "Drawing4"}));
    clickClose(0); // the same second again
    QCOMPARE(tabs(window.get())->count(), 3);
    m_now = 5002;
    clickClose(1);
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing2", "Drawing4"}));
    // A clock that went back does not block the buttons.
    m_now = 4000;
    clickClose(1);
    QCOMPARE(tabTexts(window.get()), QStringList{"Drawing2"});
}

void TestMainFrame::closeFlows_data() {
    QTest::addColumn<QString>("flow");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // the answer to the question; Save with a vanished folder fails
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QStringList>("tabsLeft");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QStringList>("markers");

    // Tabs: Drawing1 (new), a (the drawing in question, a command running in it), b. The single
    // flows act on a: as the current tab, or by its close button while b is current. The others
    // go from the last tab to the first.
    const QStringList all{"Drawing1", "a", "b"};
    const QStringList withoutA{"Drawing1", "b"};
    const QStringList untilA{"Drawing1", "a"};
    const QString notSaved = QStringLiteral("Not Save Project!");
    const QString cancelled = QStringLiteral("Cancel Project!");
    for (const QString flow :
         {"close current", "close button of another tab", "close all", "window manager"}) {
        const bool single =
            flow.startsWith(QLatin1String("close c")) || flow.startsWith(QLatin1String("close b"));
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(flow + QLatin1String(": ") + name));
        };
        row("modified, save") << flow << true << int(QMessageBox::Save) << false
                              << (single ? withoutA : QStringList()) << 1 << 1 << QStringList();
        row("modified, save fails") << flow << true << int(QMessageBox::Save) << true
                                    << (single ? all : untilA) << 1 << 1 << QStringList();
        row("modified, don't save") << flow << true << int(QMessageBox::Discard) << false
                                    << (single ? withoutA : QStringList()) << 0 << 1 << QStringList{notSaved};
        row("modified, cancel") << flow << true << int(QMessageBox::Cancel) << false
                                << (single ? all : untilA) << 0 << 0 << QStringList{cancelled};
        // Without changes no question; the single flows leave a command running in the hidden view.
        const QStringList unmodifiedMarker = flow == QLatin1String("close current") ? QStringList{notSaved}
                                             : flow.startsWith(QLatin1String("close b"))
                                                 ? QStringList{QStringLiteral("Not Save Project2!")}
                                                 : QStringList();
        row("unmodified") << flow << false << int(QMessageBox::Save) << false
                          << (single ? withoutA : QStringList()) << 0 << (single ? 0 : 1) << unmodifiedMarker;
    }
}

void TestMainFrame::closeFlows() {
    QFETCH(QString, flow);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(QStringList, tabsLeft);
    QFETCH(int, saves);
    QFETCH(int, stops);
    QFETCH(QStringList, markers);

    const QString pathA = drawingCopy(QStringLiteral("a.dxf"));
    const QString pathB = drawingCopy(QStringLiteral("b.dxf"));
    auto window = newWindow();
    window->show();
    DrawWidget *a = window->AddDrawTab(ViewFixture::recordFor(pathA));
    QVERIFY(a->openFileByPath(pathA));
    DrawWidget *b = window->AddDrawTab(ViewFixture::recordFor(pathB));
    QVERIFY(b->openFileByPath(pathB));
    const QPointer<DrawWidget> aLives(a);
    if (modified) {
        modifyAndStartCommand(a);
    } else {
        a->GetExeCommand()->ExecuteCommandString(QStringLiteral("Vx_Line"));
    }
    if (saveFails)
        QVERIFY(QDir(QFileInfo(pathA).absolutePath()).removeRecursively());

    QList<DialogSeam::MessageRequest> questions;
    DialogSeam::setMessageHandler([&](const DialogSeam::MessageRequest &request) {
        if (request.text != kQuestion)
            return QMessageBox::Ok; // the save's own report
        questions << request;
        return QMessageBox::StandardButton(answer);
    });
    LogCapture log;
    log.clear();
    AxCallRecorder recorder;
    const bool wholeWindow =
        !flow.startsWith(QLatin1String("close c")) && !flow.startsWith(QLatin1String("close b"));
    if (flow == QLatin1String("close current")) {
        tabs(window.get())->setCurrentWidget(a);
        window->onCloseCurrentFile();
    } else if (flow.startsWith(QLatin1String("close b"))) {
        tabs(window.get())->setCurrentWidget(b);
        m_now += 10;
        auto *button = qobject_cast<QAbstractButton *>(
            tabs(window.get())->tabBar()->tabButton(tabs(window.get())->indexOf(a), QTabBar::RightSide));
        button->click();
        QCOMPARE(window->CurrentDrawWidget(), b);
    } else if (flow == QLatin1String("close all")) {
        window->CloseWindowSlot();
    } else {
        // As the window manager delivers it.
        QVERIFY(window->windowHandle());
        window->windowHandle()->close();
    }

    QCOMPARE(tabTexts(window.get()), tabsLeft);
    QCOMPARE(questions.size(), modified ? 1 : 0);
    if (modified) {
        QCOMPARE(questions.first().title, QStringLiteral("提示"));
        QCOMPARE(questions.first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    }
    QCOMPARE(countMember(recorder, "SaveDwgFile(QString)"), saves);
    for (const AxCall &call : recorder.calls())
        if (call.member == "SaveDwgFile(QString)")
            QCOMPARE(call.args.value(0).toString(), pathA); // never another tab's drawing
    QCOMPARE(countMember(recorder, "StopAllCommand()"), stops);
    QStringList logged;
    for (const QString &line : log.lines())
        if (line.contains(QLatin1String(" Project")))
            logged << line;
    QCOMPARE(logged, markers);

    // The window closes, and ends the run, only when every drawing was handled.
    const bool closed = wholeWindow && tabsLeft.isEmpty();
    QCOMPARE(window->isVisible(), !closed);
    QCOMPARE(m_runEnds, closed ? QList<int>{1} : QList<int>{});
    if (saves && !saveFails) {
        QString error;
        QVERIFY(ViewFixture::ezdxfSummary(pathA, &error).contains(QLatin1String("layer Walls off")));
    }
    // A drawing whose tab went is freed with its view; the others stay.
    QTRY_COMPARE(aLives.isNull(), !tabsLeft.contains(QStringLiteral("a")));
    QTRY_COMPARE(window->findChildren<DrawWidget *>().size(), tabsLeft.size());
}

// 另存为 binds the drawing to the file chosen, in the view's record and in the engine alike: after
// it (and after a Ctrl+S there) closing asks nothing and a termination keeps no recovery copy, and
// the file it was opened from is left as it was.
void TestMainFrame::saveAsBindsTheDrawingToItsNewFile_data() {
    QTest::addColumn<bool>("editAfter"); // an edit after the save as
    QTest::addColumn<bool>("saveAgain"); // then a save (Ctrl+S) to the bound file
    QTest::addColumn<bool>("terminate"); // the program is told to end, instead of the tab closed
    QTest::addColumn<bool>("unsaved");   // the drawing holds what no file holds
    for (const bool terminate : {false, true}) {
        const QString end = terminate ? QStringLiteral(", terminated") : QStringLiteral(", closed");
        QTest::newRow(qPrintable(QLatin1String("save as") + end)) << false << false << terminate << false;
        QTest::newRow(qPrintable(QLatin1String("save as, edit, Ctrl+S") + end))
            << true << true << terminate << false;
        QTest::newRow(qPrintable(QLatin1String("save as, edit") + end)) << true << false << terminate << true;
    }
}

void TestMainFrame::saveAsBindsTheDrawingToItsNewFile() {
    QFETCH(bool, editAfter);
    QFETCH(bool, saveAgain);
    QFETCH(bool, terminate);
    QFETCH(bool, unsaved);
    const QString pathA = drawingCopy(QStringLiteral("a.dxf"));
    const QString folderB = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folderB));
    const QString pathB = QDir(folderB).filePath(QStringLiteral("b.dxf"));
    QFile original(pathA);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytesA = original.readAll();
    original.close();

    auto window = newWindow();
    DrawWidget *view = window->AddDrawTab(ViewFixture::recordFor(pathA));
    QVERIFY(view->openFileByPath(pathA));
    ZoDivoZ control(view->GetAxWidget());
    control.MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    QVERIFY(control.IsModifyed());

    DialogSeam::setSaveFileHandler([&](const QString &, const QString &, const QString &) { return pathB; });
    DialogSeam::MessageRecorder messages(QMessageBox::Cancel);
    QVERIFY(view->saveFileSaveAs());
    QCOMPARE(view->GetFileParam().localFilePath, QDir::cleanPath(QFileInfo(pathB).absoluteFilePath()));
    QVERIFY(!control.IsModifyed());
    if (editAfter) {
        app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(false);
        QVERIFY(control.IsModifyed());
    }
    if (saveAgain)
        QVERIFY(view->saveFile2Local()); // Ctrl+S: to b, without a question
    QCOMPARE(control.IsModifyed(), unsaved);
    messages.messages.clear();

    const QPointer<DrawWidget> lives(view);
    if (terminate) {
        window->endForTermination();
        QCOMPARE(m_runEnds, QList<int>{0});
    } else {
        window->onCloseCurrentFile();
    }
    QStringList texts;
    for (const DialogSeam::MessageRequest &request : messages.messages)
        texts << request.text;
    QCOMPARE(texts, terminate || !unsaved ? QStringList() : QStringList{kQuestion});
    // A recovery copy, beside b, only of what no file holds.
    const QStringList copies = QDir(folderB).entryList({QStringLiteral("*恢复*")}, QDir::Files);
    QCOMPARE(copies.size(), terminate && unsaved ? 1 : 0);
    QVERIFY(
        QDir(QFileInfo(pathA).absolutePath()).entryList({QStringLiteral("*恢复*")}, QDir::Files).isEmpty());
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytesA);
    original.close();
    QString error;
    const QString savedB = ViewFixture::ezdxfSummary(pathB, &error);
    QVERIFY2(savedB.contains(saveAgain ? QLatin1String("layer Walls on") : QLatin1String("layer Walls off")),
             qPrintable(savedB + error));
    // Closed without a question, or cancelled at it (the tab stays).
    if (!terminate)
        QTRY_COMPARE(lives.isNull(), !unsaved);
}

void TestMainFrame::withoutTabsActionsDoNothing() {
    const QString path = drawingCopy(QStringLiteral("only.dxf"));
    auto window = newWindow();
    DrawWidget *view = window->AddDrawTab(ViewFixture::recordFor(path));
    QVERIFY(view->openFileByPath(path));
    modifyAndStartCommand(view);
    DialogSeam::MessageRecorder messages(QMessageBox::Discard);
    window->onCloseCurrentFile();
    window->onCloseCurrentFile();
    QCOMPARE(tabs(window.get())->count(), 0);
    QCOMPARE(messages.messages.size(), 1); // the new drawing closes without a question

    messages.messages.clear();
    AxCallRecorder recorder;
    QList<QUrl> opened;
    window->onCloseCurrentFile();
    window->SaveCurrentAsk();
    window->onSaveAllActionSlot();
    window->OpenFileLocation();
    SettingDialog *settings = window->settingDialog();
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    QVERIFY(!window->CurrentDrawWidget());
    QVERIFY(messages.messages.isEmpty());
    QVERIFY(recorder.calls().isEmpty());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("settingSave.ini"))));
    // The closed views are freed with their drawings.
    QTRY_COMPARE(window->findChildren<DrawWidget *>().size(), 0);
}

void TestMainFrame::terminationKeepsCopiesAsPrivateAsTheirDrawings_data() {
    QTest::addColumn<int>("mode");         // the drawing's
    QTest::addColumn<bool>("folderGone");  // its folder vanished: the copy goes to the documents
    QTest::addColumn<int>("copyMode");
    QTest::newRow("the user's alone") << 0600 << false << 0600;
    QTest::newRow("the group reads") << 0640 << false << 0640;
    QTest::newRow("everyone reads") << 0644 << false << 0644;
    QTest::newRow("in the documents") << 0644 << true << 0600;
}

void TestMainFrame::terminationKeepsCopiesAsPrivateAsTheirDrawings() {
    QFETCH(int, mode);
    QFETCH(bool, folderGone);
    QFETCH(int, copyMode);
    // The documents folder of a home of the test's own.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    auto window = newWindow();
    const QString plan = drawingCopy(QStringLiteral("plan.dxf"));
    QCOMPARE(::chmod(QFile::encodeName(plan).constData(), mode_t(mode)), 0);
    DrawWidget *view = window->AddDrawTab(localDrawingRecord(plan));
    QVERIFY(view->openFileByPath(plan));
    modifyAndStartCommand(view);
    const QString folder = QFileInfo(plan).absolutePath();
    if (folderGone)
        QVERIFY(QDir(folder).removeRecursively());

    LogCapture log;
    log.clear();
    window->endForTermination();
    QCOMPARE(m_runEnds, QList<int>{0});
    QVERIFY(window->runEndAsked());
    const QString where = folderGone ? home.filePath(QStringLiteral("Documents/TarnwickCAD 恢复")) : folder;
    const QStringList copies = QDir(where).entryList({QStringLiteral("plan-恢复-*.dxf")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(modeOf(QDir(where).filePath(copies.first())), copyMode);
    QCOMPARE(log.linesStartingWith(QStringLiteral("kept the unsaved drawing")).size(), 1);
    // A copy that could not be written beside its drawing is logged with the reason.
    const QStringList failed = log.linesStartingWith(QStringLiteral("could not write the recovery copy ") + folder);
    QCOMPARE(failed.size(), folderGone ? 1 : 0);
    if (folderGone)
        QVERIFY2(failed.first().section(QStringLiteral(".dxf: "), 1).size() > 0, qPrintable(failed.first()));
}

void TestMainFrame::windowMenu() {
    auto window = newWindow();
    QStringList entries;
    for (QAction *action : window->windowMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList{"新建", "打开", "保存当前", "全部保存", "关闭当前", "全部关闭",
                                   "打开当前文件所在路径"}));
    // It looks like the title bar's menus.
    auto *fileButton = window->titleBar()->findChild<QToolButton *>(QStringLiteral("toolButton_File"));
    QVERIFY(fileButton && fileButton->menu());
    QCOMPARE(window->windowMenu()->styleSheet(), fileButton->menu()->styleSheet());
    LogCapture log;
    log.clear();
    window->windowMenu()->actions().at(0)->trigger();
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "Drawing2"}));
    QVERIFY(log.lines().contains(QStringLiteral("new ")));

    // "保存当前" on a new drawing saved locally names the tab after the file.
    const QString target = m_dir->filePath(QStringLiteral("saved/plan.dxf"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    DialogSeam::setSaveFileHandler([&](const QString &, const QString &, const QString &) { return target; });
    DialogSeam::MessageRecorder messages(QMessageBox::Save);
    window->windowMenu()->actions().at(2)->trigger();
    QCOMPARE(messages.messages.first().text, QStringLiteral("需要保存当前文档吗?"));
    QVERIFY(QFile::exists(target));
    QCOMPARE(tabTexts(window.get()), (QStringList{"Drawing1", "plan"}));

    // "全部保存" names a new drawing's tab after the file it was saved to, current tab or not.
    const QString other = m_dir->filePath(QStringLiteral("saved/other.dxf"));
    DialogSeam::setSaveFileHandler([&](const QString &, const QString &, const QString &) { return other; });
    window->windowMenu()->actions().at(3)->trigger();
    QVERIFY(QFile::exists(other));
    QCOMPARE(tabTexts(window.get()), (QStringList{"other", "plan"}));
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
