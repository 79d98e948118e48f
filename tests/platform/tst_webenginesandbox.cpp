#include "webenginesandbox.h"

#include <QtTest>

#include <unistd.h>

using WebEngineSandbox::Environment;
Q_DECLARE_METATYPE(Environment)

// When the program turns the web engine's sandbox off itself: only as root, and never against
// what the user set.
class TestWebEngineSandbox : public QObject {
    Q_OBJECT
  private slots:
    void decision_data();
    void decision();
    void turnsItOffInThisProcess();
};

void TestWebEngineSandbox::decision_data() {
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<bool>("turnOff");
    auto env = [](bool root, bool disableSet, const char *flags) {
        Environment e;
        e.root = root;
        e.disableVariableSet = disableSet;
        e.flags = flags;
        return e;
    };
    QTest::newRow("root, nothing set") << env(true, false, "") << true;
    QTest::newRow("root, other switches only") << env(true, false, "--disable-gpu") << true;
    QTest::newRow("root, a switch that only contains the word")
        << env(true, false, "--no-sandbox-please --disable-gpu") << true;
    QTest::newRow("root, the user's disable variable") << env(true, true, "") << false;
    QTest::newRow("root, the user's --no-sandbox")
        << env(true, false, "--disable-gpu  --no-sandbox") << false;
    QTest::newRow("root, --no-sandbox with tabs") << env(true, false, "\t--no-sandbox\t") << false;
    QTest::newRow("not root") << env(false, false, "") << false;
    QTest::newRow("not root, other switches") << env(false, false, "--disable-gpu") << false;
}

void TestWebEngineSandbox::decision() {
    QFETCH(Environment, environment);
    QFETCH(bool, turnOff);
    QCOMPARE(WebEngineSandbox::mustTurnOff(environment), turnOff);
}

void TestWebEngineSandbox::turnsItOffInThisProcess() {
    // The test environment sets both variables for every test; a user's start sets neither.
    qunsetenv(WebEngineSandbox::kDisableVariable);
    qunsetenv(WebEngineSandbox::kFlagsVariable);
    const bool root = ::geteuid() == 0;
    QCOMPARE(WebEngineSandbox::current().root, root);
    const QString note = WebEngineSandbox::turnOffForRootUnlessChosen();
    QCOMPARE(qEnvironmentVariableIsSet(WebEngineSandbox::kDisableVariable), root);
    QCOMPARE(note.isEmpty(), !root);
    // Once set, the choice is made: a second call changes nothing and says nothing.
    QVERIFY(WebEngineSandbox::turnOffForRootUnlessChosen().isEmpty());
    QVERIFY(!qEnvironmentVariableIsSet(WebEngineSandbox::kFlagsVariable));
}

QTEST_GUILESS_MAIN(TestWebEngineSandbox)
#include "tst_webenginesandbox.moc"
