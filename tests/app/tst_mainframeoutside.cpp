/*
 * Sends hand-made drag, drop and hand-over input to a new MainFrame in each test, then compares
 * the tab texts and the path bound to the new view. The engine module and a folder of drawings are
 * made once and shared, while init and cleanup give each test and data row its own program folder
 * and message recorder. Dropped data go from mimeWith through sendDragEnter or sendDrop;
 * handed-over paths go straight to openHandedOverPath. A window starts with the tab Drawing1, so
 * an opened drawing is looked for at index 1.
 */
#include "dialogseam.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "mainframe.h"
#include "testprogramdir.h"
#include "viewfixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QtTest>

// Drawings from outside the main window on the real engine: files dropped on it and paths
// handed over by a later start of the program.
class TestMainFrameOutside : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragEnter_data();
    void dragEnter();
    void drops_data();
    void drops();
    void droppedFileThatIsNoDrawing();
    void handOver_data();
    void handOver();
    void handOverRestoresAMinimisedWindow();

  private:
    QStringList tabTexts(MainFrame *window) const;
    QTabWidget *tabs(MainFrame *window) const {
        return window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    }
    // The index must exist and hold a DrawWidget, so the tests compare the tab texts before they
    // call this.
    QString boundPath(MainFrame *window, int index) const {
        return qobject_cast<DrawWidget *>(tabs(window)->widget(index))->GetFileParam().localFilePath;
    }

    // The drawings dropped and handed over, written once: nothing here changes them.
    QString drawing(const QString &name) const { return m_drawings.filePath(name); }

    // Declared first and so destroyed last, after the folders and the recorder.
    std::unique_ptr<EngineModule> m_module;
    QTemporaryDir m_drawings;
    std::unique_ptr<TestProgramDir> m_dir;
    std::unique_ptr<DialogSeam::MessageRecorder> m_messages;
};

namespace {
// What dropped data carry: files as URLs, plain text, or neither.
std::unique_ptr<QMimeData> mimeWith(const QList<QUrl> &urls, const QString &text, bool image = false) {
    auto data = std::make_unique<QMimeData>();
    // A format is added only when it was given, so an empty list or text leaves it out altogether
    // instead of adding an empty one.
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    if (image)
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    return data;
}

bool sendDragEnter(QWidget *window, const QMimeData *data) {
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Refused beforehand, so that acceptance can only come from the window's handling of the
    // event.
    event.setAccepted(false);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

// A whole drag: Qt delivers a drop only to the widget that accepted the drag's entry.
void sendDrop(QWidget *window, const QMimeData *data) {
    // A failed check returns from this helper alone: the drop is then not sent, but the calling
    // test carries on.
    QVERIFY(sendDragEnter(window, data));
    // Both events only point to the data, so the caller has to keep them alive until this returns.
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}
} // namespace

void TestMainFrameOutside::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    QVERIFY(m_drawings.isValid());
    // The last two names carry a drawing suffix in the folder or in the middle of the file name,
    // for the rows of handOver.
    for (const QString name : {"a.dxf", "b.dxf", "c.dxf", "x.dwg/plan.dxf", "w/b.dxf.dwg"}) {
        QDir().mkpath(QFileInfo(drawing(name)).path());
        const QString error = ViewFixture::writeDrawing(drawing(name));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestMainFrameOutside::init() {
    m_dir = std::make_unique<TestProgramDir>();
    m_messages = std::make_unique<DialogSeam::MessageRecorder>();
}

void TestMainFrameOutside::cleanup() {
    // The windows are locals of the tests, so they are gone before the recorder and then the
    // folder are released.
    m_messages.reset();
    m_dir.reset();
}

// Reads the tabs afresh at each call, which lets QTRY_COMPARE poll it until a tab turns up.
QStringList TestMainFrameOutside::tabTexts(MainFrame *window) const {
    QStringList texts;
    for (int i = 0; i < tabs(window)->count(); ++i)
        texts << tabs(window)->tabText(i);
    return texts;
}

void TestMainFrameOutside::dragEnter_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("accepted");
    // Nothing creates this file: the URL alone has to be enough for the drag to be accepted.
    QTest::newRow("files") << QList<QUrl>{QUrl::fromLocalFile("/x/a.dxf")} << QString() << false << true;
    // Accepted on entry, although dropping such text opens nothing, as a row of drops shows.
    QTest::newRow("plain text") << QList<QUrl>{} << "hello" << false << true;
    QTest::newRow("no text") << QList<QUrl>{} << QString() << true << false;
}

void TestMainFrameOutside::dragEnter() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, image);
    QFETCH(bool, accepted);
    MainFrame window;
    // Qt passes no drags to a widget without this flag, and the row that expects a refusal would
    // then pass for the wrong reason.
    QVERIFY(window.acceptDrops());
    const auto data = mimeWith(urls, text, image);
    QCOMPARE(sendDragEnter(&window, data.get()), accepted);
}

void TestMainFrameOutside::drops_data() {
    QTest::addColumn<QStringList>("files"); // dropped as local file URLs, in order
    QTest::addColumn<QList<QUrl>>("otherUrls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedTabs");
    QTest::newRow("one file") << QStringList{"a.dxf"} << QList<QUrl>{} << QString()
                              << QStringList{"Drawing1", "a"};
    // b.dxf stands before a.dxf so that the first file dropped differs from the first by name.
    QTest::newRow("three files open the first") << QStringList{"b.dxf", "a.dxf", "c.dxf"} << QList<QUrl>{}
                                                << QString() << QStringList{"Drawing1", "b"};
    QTest::newRow("text without URLs")
        << QStringList{} << QList<QUrl>{} << "a.dxf" << QStringList{"Drawing1"};
    // An https URL has no local file path, so there is nothing to open even though it ends like a
    // drawing.
    QTest::newRow("URL without local path")
        << QStringList{} << QList<QUrl>{QUrl("https://example.invalid/a.dxf")} << QString()
        << QStringList{"Drawing1"};
}

void TestMainFrameOutside::drops() {
    QFETCH(QStringList, files);
    QFETCH(QList<QUrl>, otherUrls);
    QFETCH(QString, text);
    QFETCH(QStringList, expectedTabs);
    MainFrame window;
    window.show();
    QList<QUrl> urls = otherUrls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(drawing(file));
    const auto data = mimeWith(urls, text);
    sendDrop(&window, data.get());
    // Rows that expect Drawing1 alone match here at once, so a tab opened late would go unseen
    // without the wait and the second comparison.
    QTRY_COMPARE(tabTexts(&window), expectedTabs);
    QTest::qWait(50); // nothing more arrives later
    QCOMPARE(tabTexts(&window), expectedTabs);
    // Only rows with files get a second tab. For b, a, c it must be bound to b.dxf and be the one
    // in view.
    if (!files.isEmpty()) {
        QCOMPARE(boundPath(&window, 1), drawing(files.first()));
        QCOMPARE(window.CurrentDrawWidget(), tabs(&window)->widget(1));
    }
    QVERIFY(m_messages->messages.isEmpty());
}

void TestMainFrameOutside::droppedFileThatIsNoDrawing() {
    const QByteArray notes = "my notes, not a drawing\n";
    QVERIFY(m_dir->write(QStringLiteral("notes.txt"), notes));
    MainFrame window;
    window.show();
    const auto data =
        mimeWith({QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("notes.txt")))}, QString());
    sendDrop(&window, data.get());
    // The tab is added even though the file turns out to be unreadable.
    QTRY_COMPARE(tabTexts(&window), QStringList({"Drawing1", "notes"}));
    // The engine cannot read it; the view is not bound to it, so no save can write over it.
    QTRY_COMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().icon, QMessageBox::Critical);
    QVERIFY(boundPath(&window, 1).isEmpty());
    // Read back from the disk, to show that the failed open left the bytes as they were.
    QFile file(m_dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), notes);
}

void TestMainFrameOutside::handOver_data() {
    QTest::addColumn<QString>("file"); // in the test folder; "" hands over no bytes
    QTest::addColumn<QStringList>("expectedTabs");
    QTest::newRow("drawing") << "a.dxf" << QStringList{"Drawing1", "a"};
    // Cut at the first suffix, this path would end at the folder x.dwg; whole, it gives the tab
    // plan.
    QTest::newRow("in a folder named like a drawing") << "x.dwg/plan.dxf" << QStringList{"Drawing1", "plan"};
    // A cut after .dxf would name w/b.dxf, which does not exist. The tab text stops at the first
    // dot, hence b.
    QTest::newRow("suffix after a drawing suffix") << "w/b.dxf.dwg" << QStringList{"Drawing1", "b"};
    QTest::newRow("empty") << QString() << QStringList{"Drawing1"};
}

void TestMainFrameOutside::handOver() {
    QFETCH(QString, file);
    QFETCH(QStringList, expectedTabs);
    MainFrame window;
    window.show();
    // drawing() would turn an empty name into the path of the folder itself.
    const QString path = file.isEmpty() ? QString() : drawing(file);
    // The path travels as bytes in the file name encoding. The tabs are compared without polling,
    // so the tab must be there when the call returns.
    window.openHandedOverPath(QFile::encodeName(path));
    QCOMPARE(tabTexts(&window), expectedTabs);
    if (!path.isEmpty()) {
        // The whole path, never cut at the first drawing suffix inside it.
        QCOMPARE(boundPath(&window, 1), path);
        QVERIFY(m_messages->messages.isEmpty());
    }
}

void TestMainFrameOutside::handOverRestoresAMinimisedWindow() {
    MainFrame window;
    window.show();
    window.showMinimized();
    // The window system may minimise with a delay; handing over earlier would not test the
    // restoring.
    QTRY_VERIFY(window.isMinimized());
    window.openHandedOverPath(QFile::encodeName(drawing(QStringLiteral("a.dxf"))));
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isMaximized()); // as it was before it went to the task bar
    QCOMPARE(tabTexts(&window), QStringList({"Drawing1", "a"}));
}

QTEST_MAIN(TestMainFrameOutside)
#include "tst_mainframeoutside.moc"
