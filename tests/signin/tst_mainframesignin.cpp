#include "dialogseam.h"
#include "enginemodule.h"
#include "logininterfacewidget.h"
#include "logininterfacewidgetfunction.h"
#include "mainframe.h"
#include "pagescript.h"
#include "signinsupport.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "userinfo.h"
#include "veduduwindow.h"

#include <QMenu>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// Signing in from the main window's title bar, with the testbed's sign-in page in a real web
// engine (under Xvfb): the main window hides while the sign-in window is shown and comes back
// with the title bar in the bridge's sign-in state. TW_SCREENSHOT names a file for a picture of
// the window signed in.
namespace {

QVariant js(QWebEnginePage *page, const QString &script) {
    return runPageScript(page, script);
}

QToolButton *barButton(MainFrame *frame, const char *name) {
    return frame->titleBar()->findChild<QToolButton *>(QLatin1String(name));
}

// What the title bar offers: "user <name>" (the user button, its menu headed by the name) or
// "sign-in" (the "登录/注册" button); anything else is a fault.
// The web engine's helper processes started by this one.
int webEngineHelpers() {
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing bracket.
        const QStringList after = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (after.value(1) == self && line.contains(QLatin1String("(QtWebEngineProc")))
            ++count;
    }
    return count;
}

QString barState(MainFrame *frame) {
    QToolButton *user = barButton(frame, "toolButton_userState");
    QToolButton *signIn = barButton(frame, "toolButton_login_register");
    if (!user->isHidden() && signIn->isHidden())
        return QStringLiteral("user ") + user->menu()->actions().value(0)->text();
    if (user->isHidden() && !signIn->isHidden())
        return QStringLiteral("sign-in");
    return QStringLiteral("both or neither");
}

} // namespace

class TestMainFrameSignIn : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void constructionTakesTheBridgesState_data();
    void constructionTakesTheBridgesState();
    void savedSignInNeedsNoPage();
    void signInFromTheTitleBar();
    void signOutForgetsTheSavedSignIn();
    void closingTheSignInWindow_data();
    void closingTheSignInWindow();

  private:
    LoginInterfaceWidget *signInWindow() const { return m_frame->titleBar()->loginWidget(); }
    QWebEnginePage *page() const { return signInWindow()->findChild<QWebEngineView *>()->page(); }
    QString savedPath() const { return m_work.filePath(QStringLiteral("testConfig.js")); }
    bool waitForPageState(const QString &state);
    // Signs demo in as the page would, without showing anything.
    void signInDemo();

    std::unique_ptr<EngineModule> m_module;
    TestProgramDir m_programDir;
    QTemporaryDir m_work;
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<DialogSeam::MessageRecorder> m_boxes;
    std::unique_ptr<MainFrame> m_frame;
    LoginInterfaceWidgetFunction *m_bridge = nullptr;
};

void TestMainFrameSignIn::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    QVERIFY(QDir::setCurrent(m_work.path()));
    m_boxes = std::make_unique<DialogSeam::MessageRecorder>();
    m_bridge = LoginInterfaceWidgetFunction::instance();

    m_frame = std::make_unique<MainFrame>();
    m_frame->setRunEnd([](int) {});
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    // The sign-in page is made when it is first needed (signInFromTheTitleBar).
}

void TestMainFrameSignIn::init() {
    QVERIFY(m_testbed->reset());
    QFile::remove(savedPath());
    g_userInfo.clear();
    m_bridge->setLoginState(false);
    signInWindow()->hide();
    m_frame->show();
    m_frame->titleBar()->setLoginState(false);
    m_boxes->messages.clear();
}

void TestMainFrameSignIn::cleanupTestCase() {
    m_frame.reset();
    QCOMPARE(m_boxes->messages.size(), 0);
}

bool TestMainFrameSignIn::waitForPageState(const QString &state) {
    for (int i = 0; i < 150; ++i) {
        if (js(page(), QStringLiteral("window.signInState")).toString() == state)
            return true;
        QTest::qWait(100);
    }
    qWarning() << "page state" << js(page(), QStringLiteral("window.signInState")) << "instead of" << state;
    return false;
}

void TestMainFrameSignIn::signInDemo() {
    const QString cookie = testbedSignIn(*m_testbed, QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!cookie.isEmpty());
    m_bridge->GetUserCookieInfo(cookie);
    QVERIFY(m_bridge->getIsLogin());
    QVERIFY(QFile::exists(savedPath()));
}

void TestMainFrameSignIn::constructionTakesTheBridgesState_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("bar");
    QTest::newRow("signed in before the window existed") << true << "user demo";
    QTest::newRow("not signed in") << false << "sign-in";
}

void TestMainFrameSignIn::constructionTakesTheBridgesState() {
    QFETCH(bool, signedIn);
    QFETCH(QString, bar);
    if (signedIn)
        signInDemo();
    MainFrame frame;
    frame.setRunEnd([](int) {});
    QCOMPARE(barState(&frame), bar);
}

void TestMainFrameSignIn::savedSignInNeedsNoPage() {
    signInDemo();
    g_userInfo.clear();
    // A start with a saved sign-in: restored from the file, with neither web page nor web engine.
    m_bridge->setLoginState(false);
    MainFrame frame;
    frame.setRunEnd([](int) {});
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(barState(&frame), QStringLiteral("user demo"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u-1001"));
    QVERIFY(!g_userInfo.getCookie().isEmpty());
    QVERIFY(!frame.titleBar()->loginWidget()->hasPage());
    QVERIFY(!signInWindow()->hasPage());
    QVERIFY(!frame.findChild<QWebEngineView *>());
    QCOMPARE(webEngineHelpers(), 0);
}

void TestMainFrameSignIn::signInFromTheTitleBar() {
    QSignalSpy shown(m_bridge, &LoginInterfaceWidgetFunction::showMainFormSig);
    QVERIFY(!signInWindow()->hasPage());
    QTest::mouseClick(barButton(m_frame.get(), "toolButton_login_register"), Qt::LeftButton);
    QVERIFY(signInWindow()->isVisible());
    QVERIFY(!m_frame->isVisible());
    // The page made on this first need signs in as one made at start-up would.
    QVERIFY(signInWindow()->hasPage());
    QVERIFY(waitForPageState(QStringLiteral("ready")));
    QVERIFY(webEngineHelpers() > 0);

    js(page(), QStringLiteral("document.getElementById('username').value = 'demo';"
                              "document.getElementById('password').value = 'demo';"
                              "document.getElementById('login').click();"));
    QVERIFY(shown.wait(20000));
    QVERIFY(m_frame->isVisible());
    QVERIFY(!signInWindow()->isVisible());
    QCOMPARE(barState(m_frame.get()), QStringLiteral("user demo"));
    QCOMPARE(g_userInfo.getUserId(), QStringLiteral("u-1001"));
    QVERIFY(savedSignInPlainText(m_work.path()).startsWith("cookie:" + g_userInfo.getCookie() + "\n"));

    const QString shot = qEnvironmentVariable("TW_SCREENSHOT");
    if (!shot.isEmpty()) {
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QTest::qWait(300);
        QVERIFY(m_frame->grab().save(shot));
    }
}

void TestMainFrameSignIn::signOutForgetsTheSavedSignIn() {
    signInDemo();
    QCOMPARE(barState(m_frame.get()), QStringLiteral("user demo"));
    const QString cookie = g_userInfo.getCookie();

    QAction *signOut = barButton(m_frame.get(), "toolButton_userState")->menu()->actions().value(1);
    QCOMPARE(signOut->text(), QStringLiteral("退出登录"));
    signOut->trigger();
    QVERIFY(!QFile::exists(savedPath()));
    QVERIFY(!m_bridge->getIsLogin());
    QVERIFY(signInWindow()->isVisible());
    QVERIFY(!m_frame->isVisible());
    // The user stays until the sign-in window reports back.
    QCOMPARE(g_userInfo.getCookie(), cookie);
    QCOMPARE(barState(m_frame.get()), QStringLiteral("user demo"));

    QVERIFY(signInWindow()->close());
    QVERIFY(m_frame->isVisible());
    QCOMPARE(barState(m_frame.get()), QStringLiteral("sign-in"));
    QVERIFY(g_userInfo.getCookie().isEmpty());
}

void TestMainFrameSignIn::closingTheSignInWindow_data() {
    QTest::addColumn<bool>("savedSignIn");
    QTest::addColumn<QString>("bar");
    QTest::newRow("no saved sign-in") << false << "sign-in";
    QTest::newRow("saved sign-in is read again") << true << "user demo";
}

void TestMainFrameSignIn::closingTheSignInWindow() {
    QFETCH(bool, savedSignIn);
    QFETCH(QString, bar);
    if (savedSignIn) {
        signInDemo();
        signInWindow()->showDlg(); // as the cloud actions offer it to a user they find signed out
    } else {
        QTest::mouseClick(barButton(m_frame.get(), "toolButton_login_register"), Qt::LeftButton);
    }
    QVERIFY(signInWindow()->isVisible());
    QVERIFY(!m_frame->isVisible());

    QVERIFY(signInWindow()->close());
    QVERIFY(!signInWindow()->isVisible());
    QVERIFY(m_frame->isVisible());
    QCOMPARE(barState(m_frame.get()), bar);
    QCOMPARE(m_bridge->getIsLogin(), savedSignIn);
}

QTEST_MAIN(TestMainFrameSignIn)
#include "tst_mainframesignin.moc"
