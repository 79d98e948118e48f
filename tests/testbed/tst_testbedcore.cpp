#include "configfile.h"
#include "testbed.h"
#include "testprogramdir.h"

#include <QtTest>

// The testbed's own machinery, which every service test stands on.
class TestTestbedCore : public QObject {
    Q_OBJECT
private slots:
    void logsRequestsAndInjectsFaults();
    void configReadsBackThroughTheProgramsReader();
};

void TestTestbedCore::logsRequestsAndInjectsFaults() {
    Testbed testbed;
    QVERIFY2(testbed.isRunning(), qPrintable(testbed.error()));
    int status = 0;
    testbed.call("POST", QStringLiteral("/nothing/here"), "abc", nullptr, &status);
    QCOMPARE(status, 404);
    const QJsonArray log = testbed.requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/nothing/here"));
    QCOMPARE(requestBody(log.first().toObject()), QByteArray("abc"));

    QVERIFY(testbed.fault(QStringLiteral("/nothing/here"), QStringLiteral("status:503"), 1));
    testbed.call("POST", QStringLiteral("/nothing/here"), {}, nullptr, &status);
    QCOMPARE(status, 503);
    testbed.call("POST", QStringLiteral("/nothing/here"), {}, nullptr, &status);
    QCOMPARE(status, 404);
    QVERIFY(testbed.reset());
    QCOMPARE(testbed.requests().size(), 0);
}

void TestTestbedCore::configReadsBackThroughTheProgramsReader() {
    TestProgramDir dir;
    Testbed testbed;
    QVERIFY2(testbed.isRunning(), qPrintable(testbed.error()));
    QVERIFY(testbed.writeConfig(dir.path()));
    // Whatever sections the services contribute, the file must be a JSON object once descrambled.
    const QString text = ReadConfigFile();
    QVERIFY(QJsonDocument::fromJson(text.toUtf8()).isObject());
}

QTEST_GUILESS_MAIN(TestTestbedCore)
#include "tst_testbedcore.moc"
