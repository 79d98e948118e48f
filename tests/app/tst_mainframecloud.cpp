#include "arraybuttongroupwidget.h"
#include "cloudsaving.h"
#include "cringwait.h"
#include "dbutils.h"
#include "dialogseam.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "ezdxf.h"
#include "logininterfacewidgetfunction.h"
#include "mainframe.h"
#include "modaldriver.h"
#include "ossfilemanager.h"
#include "save2clouddialog.h"
#include "settingdialog.h"
#include "storagetestbed.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"
#include "veduduwindow.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using ZoDivoZLib::ZoDivoZ;

// The main window's cloud flows on the real engine against the testbed's backend and storage:
// the sign-in offer, saving a drawing to the cloud through the dialog and straight back over its
// record, opening a cloud drawing into a tab, and the size limit of an upload.
class TestMainFrameCloud : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void notSignedInOffersTheSignIn();
    void saveThroughTheDialogThenBack();
    void failedUploadKeepsTheDrawingUnsaved();
    void uploadCopyIsTheUsersAlone();
    void closingAfterACloudSave_data();
    void closingAfterACloudSave();
    void editDuringACloudSaveBackStaysUnsaved();
    void secondSaveDuringACloudSaveBack_data();
    void secondSaveDuringACloudSaveBack();
    void openFromTheCloud();
    void failedDownloadTellsTheUser();
    void tricklingStorageEndsTheOpenByItsDeadline();
    void settingsButtonOpensTheSettings();
    void uploadSizeLimit();

  private:
    QJsonObject files() const;
    QStringList tabTexts() const;
    QStringList tempFiles() const;
    void answerSaveDialog(const QString &name, int labelButton);
    // Files the current drawing in the cloud under "plan": the boxes the save showed.
    QString firstCloudSave();
    // What the stored copy holds, whether the view and the engine count the drawing modified, and
    // what closing it asks (answered 取消).
    QString storedAndAsked(DrawWidget *view);

    std::unique_ptr<EngineModule> m_module;
    TestProgramDir m_dir;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<MainFrame> m_window;
    QString m_drawing;
};

namespace {
int modeOf(const QString &path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets the process's umask while it lives.
struct Umask {
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

// Each input typed into the drawing's command line and sent.
void typeLines(DrawWidget *view, std::initializer_list<const char *> inputs) {
    auto *line = view->findChild<QLineEdit *>(QStringLiteral("LE_command"));
    for (const char *input : inputs) {
        QTest::keyClicks(line, QString::fromLatin1(input));
        QTest::keyClick(line, Qt::Key_Return);
    }
}

// The stored copy holds the line drawn before the first save only; the drawing is modified and
// closing asks about it.
const QString kOnlyTheLineStored =
    QStringLiteral("LINE modified|提示/当前文件有未保存的内容\n需要保存当前文档吗?");

QString boxes(const DialogSeam::MessageRecorder &recorder) {
    QStringList texts;
    for (const auto &box : recorder.messages)
        texts << box.title + QLatin1Char('/') + box.text;
    return texts.join(QLatin1Char('|'));
}

// The entities of a DXF file as ezdxf reads them ("LINE", "CIRCLE", ...), sorted.
QString entityTypes(const QByteArray &dxf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.dxf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dxf) != dxf.size())
        return QStringLiteral("unwritable");
    file.close();
    bool ok = false;
    QString error;
    const QString out =
        runPython(QStringLiteral("import ezdxf,sys\n"
                                 "doc = ezdxf.readfile(sys.argv[1])\n"
                                 "print(' '.join(sorted(e.dxftype() for e in doc.modelspace())))\n"),
                  {path}, &ok, &error);
    return ok ? out.trimmed() : QStringLiteral("error ") + error;
}

// Notes when a busy ring goes away: an upload over loopback can end between two timer ticks, so
// looking for the ring from a timer may never see it.
class RingWatch : public QObject {
public:
    RingWatch() { qApp->installEventFilter(this); }
    ~RingWatch() override { qApp->removeEventFilter(this); }
    bool ringClosed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide && dynamic_cast<CRingWait *>(watched))
            ringClosed = true;
        return false;
    }
};
} // namespace

void TestMainFrameCloud::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    QVERIFY(m_dir.isValid());
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_dir.path()));
    m_drawing = m_module->tempPath(QStringLiteral("source.dxf"));
    const QString error = ViewFixture::writeDrawing(m_drawing);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // As the program's start does.
    setCloudSaveService(platformCloudSaveService());
}

void TestMainFrameCloud::init() {
    QVERIFY(m_testbed->reset());
    g_userInfo.orgId = QStringLiteral("org-demo");
    g_userInfo.userId = QStringLiteral("u-1001");
    g_userInfo.userName = QStringLiteral("demo");
    g_userInfo.cookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
    g_userInfo.tenantId = QStringLiteral("tenant-demo");
    LoginInterfaceWidgetFunction::instance()->setLoginState(true);
    m_window = std::make_unique<MainFrame>();
    m_window->setRunEnd([](int) {});
    QVERIFY(ViewFixture::waitUntilReady(m_window->CurrentDrawWidget()));
}

void TestMainFrameCloud::cleanup() {
    DialogSeam::setMessageHandler({});
    // Nothing is left to ask about when the window goes.
    m_window->setRunEnd([](int) {});
    m_window.reset();
}

QJsonObject TestMainFrameCloud::files() const {
    const QJsonObject state = QJsonDocument::fromJson(m_testbed->call("GET", "/__testbed/backend")).object();
    return state["orgs"]["org-demo"]["files"].toObject();
}

QStringList TestMainFrameCloud::tabTexts() const {
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

QStringList TestMainFrameCloud::tempFiles() const {
    return QDir(m_dir.filePath("temp")).entryList(QDir::Files) +
           QDir(m_dir.filePath("cloudFile")).entryList(QDir::Files);
}

void TestMainFrameCloud::answerSaveDialog(const QString &name, int labelButton) {
    whenModalShown([name, labelButton](QWidget *modal) {
        auto *dialog = qobject_cast<Save2CloudDialog *>(modal);
        if (!dialog)
            return;
        dialog->labelGroupWidget()->buttonList().value(labelButton)->click();
        dialog->findChild<QLineEdit *>("lineEdit_name")->setText(name);
        dialog->findChild<QAbstractButton *>("pushButton_save")->click();
    });
}

QString TestMainFrameCloud::firstCloudSave() {
    answerSaveDialog(QStringLiteral("plan"), 0);
    DialogSeam::MessageRecorder recorder;
    m_window->ShowSave2CloudSlot();
    return boxes(recorder);
}

QString TestMainFrameCloud::storedAndAsked(DrawWidget *view) {
    const QJsonObject record = files().begin()->toObject();
    const QString stored = entityTypes(storedObject(*m_testbed, record["filePath"].toString()));
    const bool modified = view->isModified() && ZoDivoZ(view->GetAxWidget()).IsModifyed();
    DialogSeam::MessageRecorder questions(QMessageBox::Cancel);
    m_window->onCloseCurrentFile();
    return QStringLiteral("%1 %2|%3").arg(stored, modified ? "modified" : "saved", boxes(questions));
}

void TestMainFrameCloud::notSignedInOffersTheSignIn() {
    LoginInterfaceWidgetFunction::instance()->setLoginState(false);
    QVERIFY(!LoginInterfaceWidgetFunction::instance()->getIsLogin());
    DialogSeam::MessageRecorder recorder(QMessageBox::No);
    m_window->ShowSave2CloudSlot();
    m_window->openCloudFileDialogSlot();
    QCOMPARE(
        boxes(recorder),
        QStringLiteral("未登录状态/您需要先登录才能保存到云端哦~|未登录状态/您需要先登录才能保存到云端哦~"));
    QVERIFY(files().isEmpty());
}

void TestMainFrameCloud::saveThroughTheDialogThenBack() {
    // Labels "我的文件", "学习", "工作" are made at the first showing; the drawing goes to "学习".
    answerSaveDialog(QStringLiteral("plan"), 1);
    DialogSeam::MessageRecorder recorder;
    m_window->titleBar()->on_saveOSS_clicked();
    QCOMPARE(boxes(recorder), QStringLiteral("提示/文件上传成功！"));
    QCOMPARE(tabTexts(), QStringList{"plan"});
    QCOMPARE(files().size(), 1);
    const QJsonObject record = files().begin()->toObject();
    QCOMPARE(record["fileName"].toString(), QStringLiteral("plan.dwg"));
    const int label = record["tagId"].toInt();
    const QString firstKey = record["filePath"].toString();
    QVERIFY(firstKey.startsWith("TarnwickCadUserSave/org-demo/demo/"));
    bool stored = false;
    QCOMPARE(entityTypes(storedObject(*m_testbed, firstKey, &stored)), QStringLiteral(""));
    QVERIFY(stored);
    DrawWidget *view = m_window->CurrentDrawWidget();
    QCOMPARE(view->GetFileParam().fileSource, 2);
    QCOMPARE(view->GetFileParam().id, record["id"].toInt());

    // A line drawn, then the same request saves straight back over the record: no dialog.
    typeLines(view, {"Vx_Line", "10,20", "30,40", ""});
    QTRY_VERIFY(view->isModified());
    recorder.messages.clear();
    m_window->titleBar()->on_saveOSS_clicked();
    QCOMPARE(boxes(recorder), QStringLiteral("提示/文件上传成功！"));
    QCOMPARE(files().size(), 1);
    const QJsonObject back = files().begin()->toObject();
    QCOMPARE(back["tagId"].toInt(), label);
    QVERIFY(back["filePath"].toString() != firstKey);
    QCOMPARE(entityTypes(storedObject(*m_testbed, back["filePath"].toString())), QStringLiteral("LINE"));
    QVERIFY(!view->isModified());
    QCOMPARE(tempFiles(), QStringList());
}

void TestMainFrameCloud::failedUploadKeepsTheDrawingUnsaved() {
    DrawWidget *view = m_window->CurrentDrawWidget();
    typeLines(view, {"Vx_Line", "10,20", "30,40", ""});
    QTRY_VERIFY(view->isModified());
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", -1}}));
    answerSaveDialog(QStringLiteral("plan"), 0);
    DialogSeam::MessageRecorder recorder;
    m_window->ShowSave2CloudSlot();
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/文件上传云端失败！"));
    QVERIFY(files().isEmpty());
    // Nothing was saved anywhere: the drawing still counts as unsaved, for the view and the engine.
    QCOMPARE(view->GetFileParam().fileSource, 0);
    QVERIFY(view->isModified());
    QVERIFY(ZoDivoZ(view->GetAxWidget()).IsModifyed());
    QCOMPARE(tempFiles(), QStringList());
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", 0}}));
}

void TestMainFrameCloud::uploadCopyIsTheUsersAlone() {
    // A private drawing's upload copy in the program's shared temp folder: nobody else reads it,
    // whatever the umask would give a new file.
    const Umask everyoneReads(022);
    CloudSaveService service = platformCloudSaveService();
    QList<int> modes;
    service.upload = [&modes, upload = service.upload](const QString &path, const UserInfo &user, QString &key) {
        modes << modeOf(path);
        return upload(path, user, key);
    };
    setCloudSaveService(service);
    const auto restore = qScopeGuard([] { setCloudSaveService(platformCloudSaveService()); });
    answerSaveDialog(QStringLiteral("plan"), 0);
    DialogSeam::MessageRecorder recorder;
    m_window->titleBar()->on_saveOSS_clicked();
    QCOMPARE(boxes(recorder), QStringLiteral("提示/文件上传成功！"));
    QCOMPARE(modes, QList<int>{0600});
    QCOMPARE(tempFiles(), QStringList());
}

void TestMainFrameCloud::closingAfterACloudSave_data() {
    QTest::addColumn<QString>("failingPath"); // the testbed path refused, or none
    QTest::addColumn<bool>("asks");
    QTest::newRow("saved") << QString() << false;
    QTest::newRow("upload refused") << QStringLiteral("storage") << true;
    QTest::newRow("upload trickles") << QStringLiteral("trickling storage") << true;
    QTest::newRow("record refused") << QStringLiteral("/FileService/Create") << true;
}

void TestMainFrameCloud::closingAfterACloudSave() {
    QFETCH(QString, failingPath);
    QFETCH(bool, asks);
    DrawWidget *view = m_window->CurrentDrawWidget();
    typeLines(view, {"Vx_Line", "10,20", "30,40", ""});
    QTRY_VERIFY(view->isModified());
    const int deadline = OssFileManager::transferDeadline();
    if (failingPath == QLatin1String("storage")) {
        QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", -1}}));
    } else if (failingPath == QLatin1String("trickling storage")) {
        QVERIFY(storageControl(*m_testbed, QJsonObject{{"dripPuts", -1}}));
        OssFileManager::setTransferDeadline(2);
    } else if (!failingPath.isEmpty()) {
        QVERIFY(m_testbed->fault(failingPath, QStringLiteral("success_false")));
    }
    answerSaveDialog(QStringLiteral("plan"), 0);
    QElapsedTimer clock;
    clock.start();
    {
        DialogSeam::MessageRecorder saveBoxes;
        m_window->ShowSave2CloudSlot();
    }
    // A trickling upload ends by its deadline, its retries included.
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    OssFileManager::setTransferDeadline(deadline);
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", 0}, {"dripPuts", 0}}));
    QCOMPARE(view->isModified(), asks);
    QCOMPARE(ZoDivoZ(view->GetAxWidget()).IsModifyed(), asks);

    // Cancel keeps the tab when the question comes.
    DialogSeam::MessageRecorder questions(QMessageBox::Cancel);
    m_window->onCloseCurrentFile();
    QCOMPARE(boxes(questions),
             asks ? QStringLiteral("提示/当前文件有未保存的内容\n需要保存当前文档吗?") : QString());
    QCOMPARE(tabTexts().size(), asks ? 1 : 0);
}

void TestMainFrameCloud::editDuringACloudSaveBackStaysUnsaved() {
    DrawWidget *view = m_window->CurrentDrawWidget();
    QCOMPARE(firstCloudSave(), QStringLiteral("提示/文件上传成功！"));
    QCOMPARE(view->GetFileParam().fileSource, 2);
    typeLines(view, {"Vx_Line", "10,20", "30,40", ""});
    QTRY_VERIFY(view->isModified());

    // The backend takes its time over the record; the user draws a circle meanwhile (the upload
    // itself holds input back; filing the record does not).
    bool delayed = false;
    m_testbed->call("POST", QStringLiteral("/__testbed/fault"),
                    R"({"path": "/FileService/Update", "mode": "delay", "seconds": 1.5, "count": 1})", &delayed);
    QVERIFY(delayed);
    RingWatch upload;
    bool drew = false;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        if (upload.ringClosed && !view->findChild<CRingWait *>() && !drew) {
            drew = true;
            typeLines(view, {"Vx_Circle", "50,50", "5"});
        }
    });
    user.start(20);
    {
        DialogSeam::MessageRecorder saveBack;
        m_window->ShowSave2CloudSlot();
        QCOMPARE(boxes(saveBack), QStringLiteral("提示/文件上传成功！"));
    }
    user.stop();
    QVERIFY(drew);
    // The circle is in no saved copy: the drawing still counts as unsaved, and closing asks.
    QCOMPARE(storedAndAsked(view), kOnlyTheLineStored);
    QCOMPARE(tabTexts().size(), 1);
}

// While the first save-back files its record, the user draws and asks for the cloud save again.
// Whatever the second save would meet (its record refused, its upload refused, its record filed
// before the first's), the drawing never counts as saved with an edit that no stored copy holds:
// the second save is refused while the first is under way, and a save after it stores the edit.
void TestMainFrameCloud::secondSaveDuringACloudSaveBack_data() {
    QTest::addColumn<QString>("fault"); // what the second save would meet
    QTest::newRow("second record update fails") << QStringLiteral("record refused");
    QTest::newRow("second upload fails") << QStringLiteral("upload refused");
    QTest::newRow("first record update lands last") << QString();
}

void TestMainFrameCloud::secondSaveDuringACloudSaveBack() {
    QFETCH(QString, fault);
    DrawWidget *view = m_window->CurrentDrawWidget();
    QCOMPARE(firstCloudSave(), QStringLiteral("提示/文件上传成功！"));
    typeLines(view, {"Vx_Line", "10,20", "30,40", ""});
    QTRY_VERIFY(view->isModified());

    // The first save-back's record waits at the backend; once it is asked for, the user draws a
    // circle and saves again (as 保存云端 / Alt+Shift+S does), the row's fault waiting for that save.
    bool delayed = false;
    m_testbed->call("POST", QStringLiteral("/__testbed/fault"),
                    R"({"path": "/FileService/Update", "mode": "delay", "seconds": 1.5, "count": 1})",
                    &delayed);
    QVERIFY(delayed);
    const auto updatesAsked = [this] {
        int count = 0;
        for (const QJsonValue &request : m_testbed->requests())
            count += request["path"].toString() == QLatin1String("/FileService/Update") ? 1 : 0;
        return count;
    };
    RingWatch upload;
    bool savedAgain = false;
    bool asking = false; // the testbed is asked in a local event loop, where this timer runs too
    QTimer user;
    DialogSeam::MessageRecorder saves;
    connect(&user, &QTimer::timeout, [&] {
        if (savedAgain || asking || !upload.ringClosed || view->findChild<CRingWait *>())
            return;
        asking = true;
        const bool asked = updatesAsked() > 0;
        asking = false;
        if (!asked)
            return;
        savedAgain = true;
        if (fault == QLatin1String("record refused"))
            QVERIFY(m_testbed->fault(QStringLiteral("/FileService/Update"), QStringLiteral("success_false")));
        else if (fault == QLatin1String("upload refused"))
            QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", -1}}));
        typeLines(view, {"Vx_Circle", "50,50", "5"});
        m_window->ShowSave2CloudSlot();
    });
    user.start(20);
    m_window->ShowSave2CloudSlot();
    user.stop();
    QVERIFY(savedAgain);
    QCOMPARE(boxes(saves),
             QStringLiteral("提示/这张图纸正在保存到云端，请等这次保存结束后再保存。|提示/文件上传成功！"));
    QCOMPARE(updatesAsked(), 1);
    // The record holds the first copy, without the circle: the drawing still counts as unsaved.
    QCOMPARE(storedAndAsked(view), kOnlyTheLineStored);

    // Once the first save has ended, a save stores the circle too and the drawing is saved.
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"refusePuts", 0}}));
    if (fault == QLatin1String("record refused")) // still waiting for a save that never came
        m_testbed->call("POST", QStringLiteral("/__testbed/fault"),
                        R"({"path": "/FileService/Update", "mode": "delay", "seconds": 0, "count": 1})");
    {
        DialogSeam::MessageRecorder thirdSave;
        m_window->ShowSave2CloudSlot();
        QCOMPARE(boxes(thirdSave), QStringLiteral("提示/文件上传成功！"));
    }
    const QJsonObject stored = files().begin()->toObject();
    QCOMPARE(entityTypes(storedObject(*m_testbed, stored["filePath"].toString())),
             QStringLiteral("CIRCLE LINE"));
    QVERIFY(!view->isModified());
    QVERIFY(!ZoDivoZ(view->GetAxWidget()).IsModifyed());
    QCOMPARE(tempFiles(), QStringList());
}

void TestMainFrameCloud::openFromTheCloud() {
    QFile source(m_drawing);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString key = QStringLiteral("TarnwickCadUserSave/org-demo/demo/p.dwg");
    QVERIFY(seedStorageObject(*m_testbed, key, source.readAll()));
    FileParam record;
    record.id = 42;
    record.fileName = QStringLiteral("plan.dwg");
    record.filePath = key;
    record.fileSource = 2;
    record.tagId = 7;
    const QString local = QDir(m_dir.filePath("cloudFile")).filePath("copy.dwg");
    QDir().mkpath(m_dir.filePath("cloudFile"));
    DialogSeam::MessageRecorder recorder;
    m_window->openOSSFileSlot(record, local);
    QCOMPARE(boxes(recorder), QString());
    QCOMPARE(tabTexts(), (QStringList{"Drawing1", "plan"}));
    QVERIFY(!QFile::exists(local));
    const FileParam opened = m_window->CurrentDrawWidget()->GetFileParam();
    QCOMPARE(opened.fileSource, 2);
    QCOMPARE(opened.id, 42);
    QVERIFY(opened.fileFolder.isEmpty());
    // A path outside the cloudFile folder, or a record that is not a cloud record, is refused.
    const QString outside = m_dir.filePath("outside.dwg");
    m_window->openOSSFileSlot(record, outside);
    record.fileSource = 1;
    m_window->openOSSFileSlot(record, local);
    QCOMPARE(tabTexts(), (QStringList{"Drawing1", "plan"}));
    QVERIFY(!QFile::exists(outside));
}

void TestMainFrameCloud::failedDownloadTellsTheUser() {
    FileParam record;
    record.fileName = QStringLiteral("gone.dwg");
    record.filePath = QStringLiteral("TarnwickCadUserSave/org-demo/demo/none.dwg");
    record.fileSource = 2;
    QDir().mkpath(m_dir.filePath("cloudFile"));
    DialogSeam::MessageRecorder recorder;
    m_window->openOSSFileSlot(record, QDir(m_dir.filePath("cloudFile")).filePath("gone.dwg"));
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/文件下载失败！"));
    QCOMPARE(tabTexts(), QStringList{"Drawing1"});
    QCOMPARE(tempFiles(), QStringList());
}

void TestMainFrameCloud::tricklingStorageEndsTheOpenByItsDeadline() {
    QFile source(m_drawing);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString key = QStringLiteral("TarnwickCadUserSave/org-demo/demo/slow.dwg");
    QVERIFY(seedStorageObject(*m_testbed, key, source.readAll()));
    QVERIFY(storageControl(*m_testbed, QJsonObject{{"dripGets", 1}}));
    FileParam record;
    record.fileName = QStringLiteral("slow.dwg");
    record.filePath = key;
    record.fileSource = 2;
    QDir().mkpath(m_dir.filePath("cloudFile"));
    const int deadline = OssFileManager::transferDeadline();
    OssFileManager::setTransferDeadline(2);
    int ticks = 0;
    // The partial file of the download is the user's alone while it arrives.
    const Umask everyoneReads(022);
    QList<int> partialModes;
    const QDir cloudFile(m_dir.filePath("cloudFile"));
    QTimer gui;
    connect(&gui, &QTimer::timeout, [&] {
        ++ticks;
        for (const QString &name : cloudFile.entryList({".slow.dwg.tmp-*"}, QDir::Files | QDir::Hidden))
            partialModes << modeOf(cloudFile.filePath(name));
    });
    gui.start(100);
    QElapsedTimer clock;
    clock.start();
    DialogSeam::MessageRecorder recorder;
    m_window->openOSSFileSlot(record, QDir(m_dir.filePath("cloudFile")).filePath("slow.dwg"));
    OssFileManager::setTransferDeadline(deadline);
    QCOMPARE(boxes(recorder), QStringLiteral("错误提示/文件下载失败！"));
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    // The window went on meanwhile (its timers, and so its paints, ran).
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(!partialModes.isEmpty());
    QCOMPARE(partialModes.count(0600), partialModes.size());
    QCOMPARE(tabTexts(), QStringList{"Drawing1"});
    QCOMPARE(tempFiles(), QStringList());
}

void TestMainFrameCloud::settingsButtonOpensTheSettings() {
    QWidget *shown = nullptr;
    whenModalShown([&shown](QWidget *modal) {
        shown = modal;
        qobject_cast<QDialog *>(modal)->reject();
    });
    m_window->titleBar()->findChild<QAbstractButton *>("pushButton_setting")->click();
    QCOMPARE(shown, static_cast<QWidget *>(m_window->settingDialog()));
}

namespace {
// A drawing of `count` texts of 200 characters and five texts sharing `pad` characters (each
// short enough to be written in one piece, so the size grows by one byte per character).
bool writeTextDrawing(const QString &path, int count, int pad) {
    bool ok = false;
    runPython(
        QStringLiteral(
            "import ezdxf,sys\n"
            // The header's dates and ids as fixed texts: the engine keeps them, and their lengths
            // would otherwise vary from one drawing to the next.
            "ezdxf.options.write_fixed_meta_data_for_testing = True\n"
            "doc = ezdxf.new()\n"
            "msp = doc.modelspace()\n"
            "for i in range(int(sys.argv[2])):\n"
            "    msp.add_text('x' * 200, dxfattribs={'insert': (0, i)})\n"
            "pad = int(sys.argv[3])\n"
            "for k in range(5):\n"
            "    msp.add_text('y' * (pad // 5 + (1 if k < pad % 5 else 0)), dxfattribs={'insert': (5, k)})\n"
            "doc.saveas(sys.argv[1])\n"),
        {path, QString::number(count), QString::number(pad)}, &ok);
    return ok;
}

// The size of the drawing as the engine writes it for an upload.
qint64 savedSize(DrawWidget *view, const QString &path) {
    QFile::remove(path);
    if (!ZoDivoZ(view->GetAxWidget()).SaveDwgCopy(path))
        return -1;
    return QFileInfo(path).size();
}
} // namespace

void TestMainFrameCloud::uploadSizeLimit() {
    // Drawings the engine writes as exactly 10 MiB and one byte more: the texts' count from two
    // small samples, then the padding text's length from one measurement.
    const qint64 limit = 10 * 1048576;
    QTemporaryDir work;
    const QString drawing = work.filePath(QStringLiteral("big.dxf"));
    const QString measured = work.filePath(QStringLiteral("measured.dxf"));
    FileParam record;
    record.fileSource = 1;
    record.fileName = QStringLiteral("big");
    DrawWidget *view = m_window->AddDrawTab(record);
    QVERIFY(ViewFixture::waitUntilReady(view));
    const auto sizeFor = [&](int count, int pad) {
        if (!writeTextDrawing(drawing, count, pad) || !view->openFileByPath(drawing))
            return qint64(-1);
        return savedSize(view, measured);
    };
    const qint64 small = sizeFor(1000, 100);
    const qint64 larger = sizeFor(2000, 100);
    QVERIFY(small > 0 && larger > small);
    const qint64 perText = (larger - small) / 1000;
    int count = int(2000 + (limit - larger) / perText - 2);
    qint64 near = sizeFor(count, 100);
    for (int round = 0; round < 4 && near > 0 && (near > limit || limit - near >= 800); ++round) {
        count += int((limit - near) / perText) - 1;
        near = sizeFor(count, 100);
    }
    QVERIFY2(near > 0 && near <= limit && limit - near < 900, qPrintable(QString::number(near)));
    for (const qint64 extra : {0, 1}) {
        int pad = int(100 + limit + extra - near);
        qint64 size = sizeFor(count, pad);
        for (int round = 0; round < 5 && size > 0 && size != limit + extra; ++round) {
            pad += int(limit + extra - size);
            size = sizeFor(count, pad);
        }
        QCOMPARE(size, limit + extra);
        DialogSeam::MessageRecorder recorder;
        QString name = QStringLiteral("big%1").arg(extra);
        view->saveFile2OSS(name, 1, false);
        QCOMPARE(boxes(recorder),
                 extra ? QStringLiteral("错误提示/保存文件不能大于10M|错误提示/文件上传云端失败！")
                       : QStringLiteral("提示/文件上传成功！"));
    }
    QCOMPARE(files().size(), 1);
    QCOMPARE(tempFiles(), QStringList());
}

QTEST_MAIN(TestMainFrameCloud)
#include "tst_mainframecloud.moc"
