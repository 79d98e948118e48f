#include "configfile.h"
#include "testbed.h"
#include "testprogramdir.h"

#include <QtTest>

#include <sys/stat.h>

// The testbed's own machinery, which every service test stands on.
class TestTestbedCore : public QObject {
    Q_OBJECT
private slots:
    void logsRequestsAndInjectsFaults();
    void configReadsBackThroughTheProgramsReader();
    void plantedLinksAreNotWrittenThrough();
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
    // An older file readable by anyone is replaced by one only its owner reads: it holds the
    // storage key.
    QFile old(dir.filePath(QStringLiteral("config.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther));
    QVERIFY(testbed.writeConfig(dir.path()));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(old.fileName()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.txt")});
    // Whatever sections the services contribute, the file must be a JSON object once descrambled.
    const QString text = ReadConfigFile();
    QVERIFY(QJsonDocument::fromJson(text.toUtf8()).isObject());
}

void TestTestbedCore::plantedLinksAreNotWrittenThrough() {
    // Another local user, where the platform writes its port and its records, has put links to a
    // file of the user running it: at the files' names and at the names their temporaries had.
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QFile precious(victim);
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("precious") == 8);
    precious.close();
    const QString port = dir.filePath(QStringLiteral("port"));
    const QString data = dir.filePath(QStringLiteral("platform.json"));
    for (const QString &path : {port, data, port + QStringLiteral(".tmp"), data + QStringLiteral(".tmp")})
        QVERIFY(QFile::link(victim, path));

    Testbed testbed({QStringLiteral("--port-file"), port, QStringLiteral("--data-file"), data});
    QVERIFY2(testbed.isRunning(), qPrintable(testbed.error()));
    QVERIFY(testbed.reset()); // the platform keeps its records
    const auto regularPrivateFile = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
               (info.st_mode & 07777) == 0600;
    };
    QTRY_VERIFY(regularPrivateFile(port));
    QVERIFY(regularPrivateFile(data));
    QFile portFile(port);
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    QCOMPARE(portFile.readAll().trimmed().toInt(), QUrl(testbed.baseUrl()).port());
    QFile records(data);
    QVERIFY(records.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(records.readAll()).isObject());
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious"));
}

QTEST_GUILESS_MAIN(TestTestbedCore)
#include "tst_testbedcore.moc"
