/*
 * Checks how uploads and downloads through OssFileManager fail when the configured storage secret
 * is wrong. The start-up step has the testbed write a working config.txt into the program folder,
 * reads it back, swaps the secret and stores the result, so later signatures do not match.
 * Testbed, account and log capture are shared by both tests. The testbed is reset before each
 * test, and each clears the log before its own call, which lets them count requests and lines
 * exactly. The closing step searches the captured lines for both secrets.
 */
#include "ossfilemanager.h"

#include "configfile.h"
#include "logcapture.h"
#include "storagetestbed.h"
#include "testprogramdir.h"
#include "userinfo.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

// A storage account whose secret the service does not know: every request is refused, the
// service's error and request id reach the log, the secret never does, and no file is harmed.
class TestOssFileManagerWrongSecret : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void uploadIsRefusedThreeTimes();
    void downloadIsRefusedAndKeepsTheFile();
    void cleanupTestCase();

  private:
    TestProgramDir m_programDir;
    std::unique_ptr<Testbed> m_testbed = std::make_unique<Testbed>();
    StorageAccount m_account;
    QTemporaryDir m_files;
    std::unique_ptr<LogCapture> m_log;
    const QString m_wrongSecret = QStringLiteral("wrong-Secret-4711");
};

void TestOssFileManagerWrongSecret::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    m_account = storageAccount(*m_testbed);
    QJsonObject config = QJsonDocument::fromJson(ReadConfigFile().toUtf8()).object();
    QJsonObject oss = config.value(QStringLiteral("Oss")).toObject();
    // Proves that the config read back holds the account's real secret under this name. Were the
    // name different, the insert below would add a stray entry and leave the real secret in use.
    QCOMPARE(oss.value(QStringLiteral("AccessKeySecret")).toString(), m_account.accessKeySecret);
    oss.insert(QStringLiteral("AccessKeySecret"), m_wrongSecret);
    config.insert(QStringLiteral("Oss"), oss);
    const QString text = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
    QVERIFY(m_programDir.write(QStringLiteral("config.txt"),
                               encodeStateText(text, QString::fromLatin1(kStateKey)).toUtf8()));
    m_log = std::make_unique<LogCapture>();
}

void TestOssFileManagerWrongSecret::cleanupTestCase() {
    // Whatever was logged, no secret is in it.
    for (const QString &line : m_log->lines()) {
        QVERIFY2(!line.contains(m_wrongSecret), qPrintable(line));
        QVERIFY2(!line.contains(m_account.accessKeySecret), qPrintable(line));
    }
    m_log.reset();
}

void TestOssFileManagerWrongSecret::init() {
    QVERIFY(m_testbed->reset());
}

void TestOssFileManagerWrongSecret::uploadIsRefusedThreeTimes() {
    const QString source = m_files.filePath(QStringLiteral("plan.dwg"));
    {
        QFile file(source);
        // The inner scope closes the file, so its 7 bytes are on disk before the upload reads it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("drawing") == 7);
    }
    m_log->clear();
    QString key;
    UserInfo user;
    user.orgId = QStringLiteral("o");
    user.userName = QStringLiteral("张三");
    QVERIFY(!OssFileManager::instance()->uploadFile(source, user, key));
    // The key is filled in even though the upload fails: the prefix, then orgId o, then userName
    // 张三.
    QVERIFY(key.startsWith(QStringLiteral("TarnwickCadUserSave/o/张三/")));
    QCOMPARE(storageRequests(*m_testbed, QStringLiteral("PUT")).size(), 3);
    QVERIFY(storedObjects(*m_testbed).isEmpty());

    const QStringList lines = m_log->lines();
    // Three refused attempts plus one closing result line make 4.
    QCOMPARE(lines.size(), 4);
    const QRegularExpression failLine(QStringLiteral(
        "^uploadFile PutObject fail,code:SignatureDoesNotMatch,message:.+,requestId:[0-9A-F]{24}$"));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(failLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    QVERIFY(lines[0] != lines[1]); // each attempt is its own request with its own id
    QCOMPARE(lines[3], QStringLiteral("upfile result: false"));
}

void TestOssFileManagerWrongSecret::downloadIsRefusedAndKeepsTheFile() {
    // The object exists, so the refusal cannot come from an absent one. It is seeded under
    // TarnwickCadUserSave/, which the key given to DownloadFile leaves out.
    QVERIFY(seedStorageObject(*m_testbed, QStringLiteral("TarnwickCadUserSave/o/u/x.dwg"), "remote"));
    const QString target = m_files.filePath(QStringLiteral("local.dwg"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("local") == 5);
    }
    m_log->clear();
    QVERIFY(!OssFileManager::instance()->DownloadFile(QStringLiteral("o/u/x.dwg"), target));
    // The old 5 bytes must survive: a target opened for plain writing before the refusal arrived
    // would have been truncated.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("local"));
    const QStringList failures = m_log->linesStartingWith(QStringLiteral(" DownloadFile fail"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^ DownloadFile fail,code:SignatureDoesNotMatch,message:.+,"
                                               "requestId:[0-9A-F]{24}$"))
                 .match(failures.first())
                 .hasMatch(),
             qPrintable(failures.first()));
}

QTEST_GUILESS_MAIN(TestOssFileManagerWrongSecret)
#include "tst_ossfilemanagerwrongsecret.moc"
