#include "enginemodule.h"
#include "mainwindow.h"
#include "testprogramdir.h"

#include <QScreen>
#include <QWindow>
#include <QtTest>

// The single-drawing window on a real X server without a window manager: its title bar's
// maximise fills the screen's available area by itself and restore puts it back.
class TestMainWindowScreen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void maximisesItselfWithoutAWindowManager();

  private:
    std::unique_ptr<EngineModule> m_module;
    std::unique_ptr<TestProgramDir> m_dir;
};

void TestMainWindowScreen::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_dir = std::make_unique<TestProgramDir>();
}

void TestMainWindowScreen::maximisesItselfWithoutAWindowManager() {
    MainWindow window;
    window.setGeometry(100, 100, 900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect normal = window.windowHandle()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(normal != available);

    window.MaximizeWindowSlot();
    QVERIFY(!window.isNormalState());
    QTRY_COMPARE(window.windowHandle()->geometry(), available);
    window.MaximizeWindowSlot();
    QVERIFY(window.isNormalState());
    QTRY_COMPARE(window.windowHandle()->geometry(), normal);
}

QTEST_MAIN(TestMainWindowScreen)
#include "tst_mainwindowscreen.moc"
