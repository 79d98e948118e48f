#include "cloudsaving.h"
#include "commandform.h"
#include "cringwait.h"
#include "dialogseam.h"
#include "drawingview.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "execommand.h"
#include "ezdxf.h"
#include "mainframe.h"
#include "qaxwidget.h"
#include "secondsclock.h"
#include "storagetestbed.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QApplication>
#include <QJsonArray>
#include <QTabWidget>
#include <QtTest>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime answers it (its header is not installed here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <memory>

using ZoDivoZLib::ZoDivoZ;

// A closed drawing is freed: its view, its control and its drawing go with its tab, however the
// tab goes, also while the drawing's open or save still runs and while its picture is rendered in
// slices, and nothing reaches them afterwards (this test runs under AddressSanitizer in the
// sanitizer build). Opening and closing a drawing again and again takes no more memory.
class TestClosedDrawings : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closedDrawingIsFreed_data();
    void closedDrawingIsFreed();
    void closingWhileItsFileOperationRuns_data();
    void closingWhileItsFileOperationRuns();
    void closingWhileItsPictureRendersInSlices();
    void openingAndClosingAgainTakesNoMore();

  private:
    QString copyOf(const QString &drawing, const QString &name);
    QTabWidget *tabs() const { return m_window->findChild<QTabWidget *>(QStringLiteral("tabWidget")); }
    // Opens a copy of `drawing` in a new tab; null when the open failed.
    DrawWidget *openTab(const QString &drawing, const QString &name);

    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<MainFrame> m_window;
    QString m_small;
    QString m_large;
    qint64 m_now = 100000;
};

namespace {
// The drawing views alive in the program, their engine controls and the engine's picture widgets.
QList<int> liveViews() {
    int views = 0, controls = 0, pictures = 0;
    for (const QWidget *widget : QApplication::allWidgets()) {
        views += widget->inherits("DrawWidget") ? 1 : 0;
        controls += widget->inherits("DrawControl") ? 1 : 0;
        pictures += widget->inherits("cad::DrawingView") ? 1 : 0;
    }
    return {views, controls, pictures};
}

// The engine's picture widget inside a view.
cad::DrawingView *pictureOf(DrawWidget *view) {
    for (QWidget *widget : view->GetAxWidget()->findChildren<QWidget *>())
        if (widget->inherits("cad::DrawingView"))
            return static_cast<cad::DrawingView *>(widget);
    return nullptr;
}

// What a view is made of, watched until it is freed.
struct ViewParts {
    explicit ViewParts(DrawWidget *view)
        : view(view), control(view->GetAxWidget()), picture(pictureOf(view)), executor(view->GetExeCommand()),
          commandLine(view->commandForm()) {}
    bool allFreed() const { return !view && !control && !picture && !executor && !commandLine; }
    bool noneFreed() const { return view && control && picture && executor && commandLine; }
    QPointer<DrawWidget> view;
    QPointer<QWidget> control;
    QPointer<QWidget> picture;
    QPointer<QObject> executor;
    QPointer<QWidget> commandLine;
};

QString boxes(const DialogSeam::MessageRecorder &recorder) {
    QStringList texts;
    for (const auto &box : recorder.messages)
        texts << box.title + QLatin1Char('/') + box.text;
    return texts.join(QLatin1Char('|'));
}

// Makes the drawing modified the way an edit does.
void modify(DrawWidget *view) {
    ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    ZoDivoZLib::VxDrawApplication app;
    app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
}

// Bytes the program holds allocated: by the sanitizer's allocator when it runs (what it keeps of
// freed blocks aside not counted), else on the C library's heap, every arena and mapped block.
qint64 heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}
} // namespace

void TestClosedDrawings::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_small = m_module->tempPath(QStringLiteral("small.dxf"));
    const QString error = ViewFixture::writeDrawing(m_small);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Large enough that opening and saving take a while and the picture is rendered in slices:
    // texts are the dearest entities to paint.
    m_large = m_module->tempPath(QStringLiteral("large.dxf"));
    bool ok = false;
    QString pythonError;
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('Walls', color=3)
msp = doc.modelspace()
for i in range(60000):
    msp.add_text('Tarnwick %d' % i, dxfattribs={'insert': (i % 300, i // 300), 'height': 0.5, 'layer': 'Walls'})
doc.saveas(sys.argv[1])
)"),
              {m_large}, &ok, &pythonError);
    QVERIFY2(ok, qPrintable(pythonError));
    // As the program's start does.
    setCloudSaveService(platformCloudSaveService());
}

void TestClosedDrawings::init() {
    m_dir = std::make_unique<TestProgramDir>();
    QVERIFY(m_testbed->reset());
    QVERIFY(m_testbed->writeConfig(m_dir->path()));
    g_userInfo.orgId = QStringLiteral("org-demo");
    g_userInfo.userId = QStringLiteral("u-1001");
    g_userInfo.userName = QStringLiteral("demo");
    g_userInfo.cookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
    g_userInfo.tenantId = QStringLiteral("tenant-demo");
    setEpochSecondSource([this] { return m_now; });
    m_window = std::make_unique<MainFrame>();
    m_window->setRunEnd([](int) {});
    QVERIFY(ViewFixture::waitUntilReady(m_window->CurrentDrawWidget()));
    m_now += 10; // past the window's first second, when close buttons are ignored
}

void TestClosedDrawings::cleanup() {
    DialogSeam::setMessageHandler({});
    DialogSeam::setSaveFileHandler({});
    m_window.reset();
    // Nothing of a window is left once it is gone.
    QTRY_COMPARE(liveViews(), (QList<int>{0, 0, 0}));
    setEpochSecondSource({});
    m_dir.reset();
}

QString TestClosedDrawings::copyOf(const QString &drawing, const QString &name) {
    const QString path = m_dir->filePath(name);
    QFile::remove(path);
    return QFile::copy(drawing, path) ? path : QString();
}

DrawWidget *TestClosedDrawings::openTab(const QString &drawing, const QString &name) {
    const QString path = copyOf(drawing, name);
    DrawWidget *view = m_window->AddDrawTab(ViewFixture::recordFor(path));
    return view->openFileByPath(path) ? view : nullptr;
}

void TestClosedDrawings::closedDrawingIsFreed_data() {
    QTest::addColumn<QString>("flow");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // to the question about unsaved changes
    QTest::addColumn<QStringList>("asked");
    const QString question = QStringLiteral("提示/当前文件有未保存的内容\n需要保存当前文档吗?");
    QTest::newRow("close current") << "current" << false << int(QMessageBox::Cancel) << QStringList();
    QTest::newRow("close current, modified, don't save")
        << "current" << true << int(QMessageBox::Discard) << QStringList{question};
    QTest::newRow("close current, modified, save")
        << "current" << true << int(QMessageBox::Save) << QStringList{question, "保存/保存成功！"};
    QTest::newRow("tab's close button, another tab current")
        << "button" << false << int(QMessageBox::Cancel) << QStringList();
    QTest::newRow("removed without a question")
        << "remove" << true << int(QMessageBox::Cancel) << QStringList();
    QTest::newRow("the window closed") << "window" << false << int(QMessageBox::Cancel) << QStringList();
}

void TestClosedDrawings::closedDrawingIsFreed() {
    QFETCH(QString, flow);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    const QList<int> before = liveViews();
    QCOMPARE(before, (QList<int>{1, 1, 1})); // the window's first, new drawing
    DrawWidget *view = openTab(m_small, QStringLiteral("closed.dxf"));
    QVERIFY(view);
    QCOMPARE(liveViews(), (QList<int>{2, 2, 2}));
    const ViewParts parts(view);
    QVERIFY(parts.noneFreed());
    if (modified)
        modify(view);
    // A command waits in the drawing: it goes with it.
    view->GetExeCommand()->ExecuteCommandString(QStringLiteral("Vx_Line"));

    DialogSeam::MessageRecorder messages{QMessageBox::StandardButton(answer)};
    if (flow == QLatin1String("current")) {
        m_window->onCloseCurrentFile();
    } else if (flow == QLatin1String("button")) {
        tabs()->setCurrentIndex(0);
        m_window->onTabCloseRequested(tabs()->indexOf(view));
    } else if (flow == QLatin1String("remove")) {
        m_window->RemoveTab(tabs()->indexOf(view));
    } else {
        m_window->show();
        m_window->CloseWindowSlot();
    }
    QCOMPARE(boxes(messages), asked.join(QLatin1Char('|')));
    QVERIFY(tabs()->indexOf(view) < 0);
    QTRY_VERIFY(parts.allFreed());
    const QList<int> left = flow == QLatin1String("window") ? QList<int>{0, 0, 0} : before;
    QCOMPARE(liveViews(), left);
    if (flow != QLatin1String("window")) {
        // The window goes on with its other drawing, which the panels and the engine now act on.
        QVERIFY(m_window->CurrentDrawWidget());
        QCOMPARE(m_window->CurrentDrawWidget()->GetFileParam().fileName, QStringLiteral("Drawing1"));
        m_window->CurrentDrawWidget()->GetExeCommand()->ExecuteCommandString(QStringLiteral("Vx_Circle"));
        QString running;
        QVERIFY(ZoDivoZ(m_window->CurrentDrawWidget()->GetAxWidget()).IsRuningCommand(running));
    }
}

// The close comes while the view's own open or save is still under way (a close from outside the
// window's input, or the record of a cloud save being filed while input goes on): the tab goes at
// once, the operation ends as it would have, and only then is the view freed.
void TestClosedDrawings::closingWhileItsFileOperationRuns_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reported"); // the operation's own message, after it ended
    QTest::newRow("open") << "open" << QString();
    QTest::newRow("save") << "save" << QStringLiteral("保存/保存成功！");
    QTest::newRow("cloud save, its record being filed") << "cloud" << QStringLiteral("提示/文件上传成功！");
}

void TestClosedDrawings::closingWhileItsFileOperationRuns() {
    QFETCH(QString, operation);
    QFETCH(QString, reported);
    const QList<int> before = liveViews();
    const QString path = copyOf(m_large, QStringLiteral("large.dxf"));
    DrawWidget *view = m_window->AddDrawTab(ViewFixture::recordFor(path));
    if (operation != QLatin1String("open")) {
        QVERIFY(view->openFileByPath(path));
        modify(view);
    }
    if (operation == QLatin1String("cloud")) {
        bool delayed = false;
        m_testbed->call("POST", QStringLiteral("/__testbed/fault"),
                        R"({"path": "/FileService/Create", "mode": "delay", "seconds": 1, "count": 1})",
                        &delayed);
        QVERIFY(delayed);
    }
    const ViewParts parts(view);
    // The close as soon as the operation is under way: for the open and the save while the worker
    // runs, for the cloud save once the upload is done and the record is being filed.
    bool closed = false;
    bool busyWhenClosed = false;
    QTimer closer;
    DialogSeam::MessageRecorder messages(QMessageBox::Discard);
    connect(&closer, &QTimer::timeout, [&] {
        const bool working = view->findChild<CRingWait *>() != nullptr;
        if (closed || !view->isBusy() || working == (operation == QLatin1String("cloud")))
            return;
        closed = true;
        busyWhenClosed = view->isBusy();
        m_window->onCloseCurrentFile();
    });
    closer.start(5);
    bool done = false;
    if (operation == QLatin1String("open")) {
        done = view->openFileByPath(path);
    } else if (operation == QLatin1String("save")) {
        done = view->saveFile2Local();
    } else {
        QString name = QStringLiteral("large");
        done = view->saveFile2OSS(name, 1, false);
    }
    closer.stop();
    QVERIFY2(closed, "the operation ended before the close came");
    QVERIFY(busyWhenClosed);
    QVERIFY(done);
    // Whatever the close asked, the operation told its own outcome last.
    QCOMPARE(messages.messages.isEmpty() ? QString() : boxes(messages).section(QLatin1Char('|'), -1),
             reported);
    QVERIFY(tabs()->indexOf(view) < 0);
    QTRY_VERIFY(parts.allFreed());
    QCOMPARE(liveViews(), before);
    QTest::qWait(100); // late events, timers and the worker's leftovers find nothing of it
    QCOMPARE(liveViews(), before);
    if (operation == QLatin1String("save")) {
        QString error;
        QVERIFY(ViewFixture::ezdxfSummary(path, &error).contains(QLatin1String("layer Walls off")));
    } else if (operation == QLatin1String("cloud")) {
        const QJsonObject state =
            QJsonDocument::fromJson(m_testbed->call("GET", "/__testbed/backend")).object();
        QCOMPARE(state["orgs"]["org-demo"]["files"].toObject().size(), 1);
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("temp"))).entryList(QDir::Files), QStringList());
    }
}

// A large drawing's picture is painted in slices between the window's events; the tab is closed
// in the middle of it. No slice of it runs afterwards.
void TestClosedDrawings::closingWhileItsPictureRendersInSlices() {
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QList<int> before = liveViews();
    DrawWidget *view = openTab(m_large, QStringLiteral("large.dxf"));
    QVERIFY(view);
    const ViewParts parts(view);
    cad::DrawingView *picture = pictureOf(view);
    QVERIFY(picture);
    bool closed = false;
    // The close right after a paint that left the render going, as a click between two slices.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (closed || !parts.picture || !picture->isRendering())
            return;
        closed = true;
        m_window->onCloseCurrentFile();
    });
    closer.start(0);
    ZoDivoZ(view->GetAxWidget()).ZoomAll();
    QTRY_VERIFY_WITH_TIMEOUT(closed || parts.allFreed(), 30000);
    closer.stop();
    QVERIFY2(closed, "the picture was whole before the close");
    QTRY_VERIFY(parts.allFreed());
    QTest::qWait(200);
    QCOMPARE(liveViews(), before);
    // The window paints on with its other drawing.
    QVERIFY(m_window->CurrentDrawWidget());
    m_window->repaint();
}

// Opening and closing a drawing again and again: each closed drawing's memory is given back, so
// the program holds what it held after the first round, not a drawing more for every round.
void TestClosedDrawings::openingAndClosingAgainTakesNoMore() {
    const QList<int> before = liveViews();
    qint64 heapBefore = 0;
    qint64 footprint = 0;
    qint64 afterFirst = 0;
    for (int round = 1; round <= 4; ++round) {
        if (round == 1)
            heapBefore = heapInUse();
        DrawWidget *view = openTab(m_large, QStringLiteral("again.dxf"));
        QVERIFY(view);
        if (round == 1)
            footprint = heapInUse() - heapBefore;
        const ViewParts parts(view);
        m_window->onCloseCurrentFile();
        QTRY_VERIFY(parts.allFreed());
        QCOMPARE(liveViews(), before);
        if (round == 1)
            afterFirst = heapInUse();
    }
    QVERIFY2(footprint > 2 * 1024 * 1024, qPrintable(QString::number(footprint)));
    const qint64 grown = heapInUse() - afterFirst;
    QVERIFY2(grown < footprint / 4,
             qPrintable(QStringLiteral("grew by %1 bytes over three rounds of a drawing of %2")
                            .arg(grown)
                            .arg(footprint)));
}

QTEST_MAIN(TestClosedDrawings)
#include "tst_closeddrawings.moc"
