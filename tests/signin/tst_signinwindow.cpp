#include "dialogseam.h"
#include "logcapture.h"
#include "logininterfacewidget.h"
#include "logininterfacewidgetfunction.h"
#include "pagescript.h"
#include "signinpageaddress.h"
#include "signinsupport.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"

#include <QScreen>
#include <QTcpServer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The sign-in window with the testbed's sign-in page in a real web engine (under Xvfb): the
// page, its bridge, the sign-in through it, and what the window lets the page reach.
namespace {

QVariant js(QWebEnginePage *page, const QString &script) {
    return runPageScript(page, script);
}

int requestsTo(const Testbed &testbed, const QString &path) {
    int count = 0;
    for (const QJsonValue &request : testbed.requests())
        count += request[QStringLiteral("path")].toString() == path;
    return count;
}

// Counts the connections made to a loopback port of another origin.
class OtherOrigin : public QTcpServer {
  public:
    OtherOrigin() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    int connections = 0;
};

} // namespace

class TestSignInWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void sameOrigin_data();
    void sameOrigin();
    void loadsTheLoopbackPageWithTheBridge();
    void pageReachesOnlyTheFourMethods();
    void signInThroughThePage();
    void wrongPasswordChangesNothing();
    void failedUserInformationLeavesTheWindowOpen();
    void showingTwiceDoesNotReload();
    void failedPageLoadsAgainWhenShownCentred();
    void closingTheWindow_data();
    void closingTheWindow();
    void clearUserInfoFromThePage();
    void navigationToAnotherOriginIsRefused();

  private:
    QWebEnginePage *page() const { return m_window->findChild<QWebEngineView *>()->page(); }
    QString savedPath() const { return m_work.filePath(QStringLiteral("testConfig.js")); }
    bool waitForState(const QString &state);
    void submit(const QString &user, const QString &password);

    TestProgramDir m_programDir;
    QTemporaryDir m_work;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<DialogSeam::MessageRecorder> m_boxes;
    LoginInterfaceWidget *m_window = nullptr;
    LoginInterfaceWidgetFunction *m_bridge = nullptr;
    QString m_dataMarker;
};

void TestSignInWindow::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    QVERIFY(QDir::setCurrent(m_work.path()));
    m_boxes = std::make_unique<DialogSeam::MessageRecorder>();
    m_bridge = LoginInterfaceWidgetFunction::instance();

    // Something of the program's own in its data folder, which building the window must not remove.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    QVERIFY(QDir().mkpath(dataDir));
    m_dataMarker = dataDir + QStringLiteral("/keep.txt");
    QFile marker(m_dataMarker);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    m_window = new LoginInterfaceWidget; // as the title bar holds it: a top-level window
    // The web engine starts only when the page is asked for, and only once.
    QVERIFY(!m_window->hasPage());
    QVERIFY(!m_window->findChild<QWebEngineView *>());
    m_window->preparePage();
    m_window->preparePage();
    QCOMPARE(m_window->findChildren<QWebEngineView *>().size(), 1);
    QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(waitForState(QStringLiteral("ready")));
}

void TestSignInWindow::init() {
    QVERIFY(m_testbed->reset());
    QFile::remove(savedPath());
    g_userInfo.clear();
    m_bridge->setLoginState(false);
    m_boxes->messages.clear();
}

void TestSignInWindow::cleanupTestCase() {
    delete m_window;
    QFile::remove(m_dataMarker);
}

bool TestSignInWindow::waitForState(const QString &state) {
    for (int i = 0; i < 150; ++i) {
        if (js(page(), QStringLiteral("window.signInState")).toString() == state)
            return true;
        QTest::qWait(100);
    }
    qWarning() << "page state" << js(page(), QStringLiteral("window.signInState")) << "instead of" << state;
    return false;
}

void TestSignInWindow::submit(const QString &user, const QString &password) {
    js(page(), QStringLiteral("document.getElementById('username').value = %1;"
                              "document.getElementById('password').value = %2;"
                              "document.getElementById('login').click();")
                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{user}).toJson(QJsonDocument::Compact))
                            .mid(1)
                            .chopped(1),
                        QString::fromUtf8(QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact))
                            .mid(1)
                            .chopped(1)));
}

void TestSignInWindow::sameOrigin_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("same");
    QTest::newRow("the page") << "http://127.0.0.1:8080/login?needOperation=false" << true;
    QTest::newRow("another path") << "http://127.0.0.1:8080/other#x" << true;
    QTest::newRow("another port") << "http://127.0.0.1:8081/login" << false;
    QTest::newRow("default port") << "http://127.0.0.1/login" << false;
    QTest::newRow("https") << "https://127.0.0.1:8080/login" << false;
    QTest::newRow("another host") << "http://localhost:8080/login" << false;
    QTest::newRow("user info trick") << "http://127.0.0.1:8080@evil.example/login" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("about:blank") << "about:blank" << false;
}

void TestSignInWindow::sameOrigin() {
    QFETCH(QString, url);
    QFETCH(bool, same);
    QCOMPARE(SignInPageAddress::isSameOrigin(
                 QUrl(url), QUrl(QStringLiteral("http://127.0.0.1:8080/login?needOperation=false"))),
             same);
}

void TestSignInWindow::loadsTheLoopbackPageWithTheBridge() {
    QCOMPARE(page()->url(), QUrl(m_testbed->baseUrl() + QStringLiteral("/login?needOperation=false")));
    QCOMPARE(js(page(), QStringLiteral("typeof window.bar.GetUserCookieInfo")).toString(),
             QStringLiteral("function"));
    QVERIFY(page()->profile()->isOffTheRecord());
    QVERIFY(QFile::exists(m_dataMarker));
    QCOMPARE(m_window->objectName(), QStringLiteral("LoginInterfaceWidget"));
    QCOMPARE(m_window->size(), QSize(900, 530));
    // Two blanks: the window shows the page's own heading, not a title of its own.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("  "));
    QVERIFY(m_window->isWindow());
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(m_window->findChild<QWebEngineView *>()->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestSignInWindow::pageReachesOnlyTheFourMethods() {
    const QStringList callable =
        js(page(), QStringLiteral(
                       "Object.keys(bar).filter(function (k) { return typeof bar[k] === 'function' &&"
                       " k.indexOf('(') < 0 && k.indexOf('__') !== 0 && ['unwrapQObject', 'unwrapProperties',"
                       " 'propertyUpdate', 'signalEmitted'].indexOf(k) < 0; }).sort()"))
            .toStringList();
    QCOMPARE(callable, QStringList({"CMessageLogOut", "CallCMessageExitFenwold", "ClearUserInfo",
                                    "GetUserCookieInfo", "deleteLater"}));

    // A page that sends raw invocations of every method index still cannot emit the bridge's
    // signals, delete it or set the sign-in flag.
    m_bridge->setLoginState(true);
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    QSignalSpy hidden(m_bridge, &LoginInterfaceWidgetFunction::hideMainFormSig);
    const int methods = m_bridge->metaObject()->methodCount();
    js(page(), QStringLiteral("window.rawDone = 0; for (var i = 0; i < %1; ++i)"
                              " channel.exec({type: 6, object: 'LoginInterfaceBar', method: i, args: []},"
                              " function () { window.rawDone++; });")
                   .arg(methods));
    for (int i = 0; i < 100 && js(page(), QStringLiteral("window.rawDone")).toInt() < methods; ++i)
        QTest::qWait(100);
    QCOMPARE(js(page(), QStringLiteral("window.rawDone")).toInt(), methods);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(hidden.count(), 0);
    QVERIFY(m_bridge->getIsLogin());
    // Still there and still answering.
    QVERIFY(QFile(savedPath()).open(QIODevice::WriteOnly));
    js(page(), QStringLiteral("bar.ClearUserInfo()"));
    QTRY_VERIFY(!QFile::exists(savedPath()));
}

void TestSignInWindow::signInThroughThePage() {
    QSignalSpy hidden(m_bridge, &LoginInterfaceWidgetFunction::hideMainFormSig);
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    m_window->showDlg();
    QVERIFY(m_window->isVisible());
    QCOMPARE(hidden.count(), 1);

    submit(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(shown.wait(20000));
    QCOMPARE(shown.count(), 1);
    QVERIFY(!m_window->isVisible()); // the main window comes back, the sign-in window hides
    QVERIFY(m_bridge->getIsLogin());
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u-1001"));
    QCOMPARE(g_userInfo.getOrgId(), QStringLiteral("org-demo"));
    QCOMPARE(g_userInfo.getUserName(), QStringLiteral("demo"));
    QCOMPARE(g_userInfo.getTenantId(), QStringLiteral("tenant-demo"));
    const QString cookie = g_userInfo.getCookie();
    QVERIFY(cookie.startsWith(QLatin1String("SESSION=")));
    QVERIFY(savedSignInPlainText(m_work.path()).startsWith("cookie:" + cookie + "\n"));

    const QJsonObject start = freshStart(m_work.path());
    QCOMPARE(start["isLogin"].toBool(), true);
    QCOMPARE(start["cookie"].toString(), cookie);
    QCOMPARE(start["userId"].toString(), QStringLiteral("u-1001"));
    QCOMPARE(start["userName"].toString(), QStringLiteral("demo"));
    QCOMPARE(start["tenantId"].toString(), QStringLiteral("tenant-demo"));
}

void TestSignInWindow::wrongPasswordChangesNothing() {
    m_window->showDlg();
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    submit(QStringLiteral("demo"), QStringLiteral("wrong"));
    QVERIFY(waitForState(QStringLiteral("refused")));
    QCOMPARE(js(page(), QStringLiteral("document.getElementById('status').textContent")).toString(),
             QStringLiteral("用户名或密码错误"));
    QCOMPARE(shown.count(), 0);
    QVERIFY(m_window->isVisible());
    QVERIFY(g_userInfo.getCookie().isEmpty());
    QVERIFY(!QFile::exists(savedPath()));
    QCOMPARE(requestsTo(*m_testbed, QStringLiteral("/getUserInfo")), 0);
}

void TestSignInWindow::failedUserInformationLeavesTheWindowOpen() {
    m_window->showDlg();
    QVERIFY(m_testbed->fault(QStringLiteral("/getUserInfo"), QStringLiteral("success_false"), 5));
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    LogCapture log;
    log.clear();
    submit(QStringLiteral("demo"), QStringLiteral("demo"));
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(QStringLiteral("failed UserINFO unnormal!")), 20000);
    QCOMPARE(shown.count(), 0);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_bridge->getIsLogin());
    QVERIFY(g_userInfo.getCookie().isEmpty());
    QVERIFY(!QFile::exists(savedPath()));
}

void TestSignInWindow::showingTwiceDoesNotReload() {
    QSignalSpy hidden(m_bridge, &LoginInterfaceWidgetFunction::hideMainFormSig);
    QSignalSpy loads(page(), &QWebEnginePage::loadStarted);
    m_window->showDlg();
    m_window->showDlg();
    QTest::qWait(300);
    QCOMPARE(hidden.count(), 2);
    QCOMPARE(loads.count(), 0);
    QVERIFY(m_window->isVisible());
}

void TestSignInWindow::failedPageLoadsAgainWhenShownCentred() {
    // The platform drops the page's requests while a window is made: its first load fails.
    QVERIFY(m_testbed->fault(QStringLiteral("/login"), QStringLiteral("close"), 0));
    LoginInterfaceWidget window;
    window.preparePage();
    QWebEnginePage *failing = window.findChild<QWebEngineView *>()->page();
    QSignalSpy finished(failing, &QWebEnginePage::loadFinished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.last().first().toBool(), false);

    // Shown once the platform answers again: the page is loaded again, and the window is centred
    // on the screen.
    QVERIFY(m_testbed->reset());
    finished.clear();
    window.showDlg();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.last().first().toBool(), true);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((window.geometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(window.geometry().center().x()).arg(window.geometry().center().y())));
    // Loaded now: showing it again loads nothing.
    QSignalSpy started(failing, &QWebEnginePage::loadStarted);
    window.hideDlg();
    window.showDlg();
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    window.hideDlg();
}

void TestSignInWindow::closingTheWindow_data() {
    QTest::addColumn<bool>("savedSignIn");
    QTest::addColumn<int>("shownSignals");
    QTest::newRow("no saved sign-in: signed out") << false << 1;
    QTest::newRow("saved sign-in: read again") << true << 2;
}

void TestSignInWindow::closingTheWindow() {
    QFETCH(bool, savedSignIn);
    QFETCH(int, shownSignals);
    m_window->showDlg();
    const QString cookie = testbedSignIn(*m_testbed, QStringLiteral("demo"), QStringLiteral("demo"));
    m_bridge->GetUserCookieInfo(cookie);
    QVERIFY(m_bridge->getIsLogin());
    if (!savedSignIn)
        QVERIFY(QFile::remove(savedPath()));
    m_window->showDlg();
    g_userInfo.setRoleList({QStringLiteral("r")});
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);

    QVERIFY(m_window->close());

    QCOMPARE(shown.count(), shownSignals);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_bridge->getIsLogin(), savedSignIn);
    QCOMPARE(g_userInfo.getCookie(), savedSignIn ? cookie : QString());
    QCOMPARE(g_userInfo.getUserId(), savedSignIn ? QStringLiteral("u-1001") : QString());
    QVERIFY(g_userInfo.getRoleList().isEmpty());
}

void TestSignInWindow::clearUserInfoFromThePage() {
    const QString cookie = testbedSignIn(*m_testbed, QStringLiteral("demo"), QStringLiteral("demo"));
    m_bridge->GetUserCookieInfo(cookie);
    QVERIFY(QFile::exists(savedPath()));
    js(page(), QStringLiteral("bar.ClearUserInfo()"));
    QTRY_VERIFY(!QFile::exists(savedPath()));
    QVERIFY(!m_bridge->getIsLogin());
}

void TestSignInWindow::navigationToAnotherOriginIsRefused() {
    OtherOrigin other;
    QVERIFY(other.isListening());
    js(page(), QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<iframe src=\"%1\"></iframe>');"
                              "window.opened = window.open('%2');"
                              "location.href = '%3';")
                   .arg(other.url(QStringLiteral("/frame")), other.url(QStringLiteral("/window")),
                        other.url(QStringLiteral("/steal"))));

    // A navigation inside the origin still works; once it has finished, the refused ones had
    // every chance to reach the other origin.
    QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
    const QString again = m_testbed->baseUrl() + QStringLiteral("/login?needOperation=false&again=1");
    js(page(), QStringLiteral("location.href = '%1';").arg(again));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(page()->url(), QUrl(again));
    QVERIFY(waitForState(QStringLiteral("ready")));
    QCOMPARE(other.connections, 0);
    QVERIFY(page()->url() != QUrl(other.url(QStringLiteral("/steal"))));
}

QTEST_MAIN(TestSignInWindow)
#include "tst_signinwindow.moc"
