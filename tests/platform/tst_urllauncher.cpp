#include "urllauncher.h"

#include <QtTest>

// What reaches the desktop's opener: web pages and the program's own folders, nothing else. The
// launcher is replaced by a recorder, so nothing is started.
class TestUrlLauncher : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void onlyWebPagesOpen_data();
    void onlyWebPagesOpen();
    void foldersOpenByTheirPath_data();
    void foldersOpenByTheirPath();

  private:
    QList<QUrl> m_opened;
    UrlLauncher::Launcher m_previous;
    QTemporaryDir m_dir;
};

void TestUrlLauncher::init() {
    m_opened.clear();
    m_previous = UrlLauncher::setLauncher([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestUrlLauncher::cleanup() {
    UrlLauncher::setLauncher(m_previous);
}

void TestUrlLauncher::onlyWebPagesOpen_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("web page") << "http://127.0.0.1:9/help?queue=3" << true;
    QTest::newRow("secure page") << "https://example.test/download" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://example.test/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("a handler's own scheme") << "tarnwick://open?x=1" << false;
    QTest::newRow("file share") << "smb://host/share" << false;
    QTest::newRow("mail") << "mailto:a@example.test" << false;
    QTest::newRow("web page without a host") << "http:///etc/passwd" << false;
    QTest::newRow("a bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("looks like an option") << "--help" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUrlLauncher::onlyWebPagesOpen() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QCOMPARE(UrlLauncher::open(QUrl(url, QUrl::TolerantMode)), opens);
    QCOMPARE(m_opened.size(), opens ? 1 : 0);
}

void TestUrlLauncher::foldersOpenByTheirPath_data() {
    QTest::addColumn<QString>("path"); // in the test folder
    QTest::addColumn<bool>("opens");
    QTest::newRow("folder") << "plans" << true;
    QTest::newRow("folder named like an option") << "-x" << true;
    QTest::newRow("file") << "plans/a.dwg" << false;
    QTest::newRow("missing") << "gone" << false;
}

void TestUrlLauncher::foldersOpenByTheirPath() {
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("plans")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("-x")));
    QFile file(m_dir.filePath(QStringLiteral("plans/a.dwg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString full = m_dir.filePath(path);
    QCOMPARE(UrlLauncher::openFolder(full), opens);
    QCOMPARE(m_opened, opens ? QList<QUrl>{QUrl::fromLocalFile(full)} : QList<QUrl>{});
    if (opens)
        QVERIFY(m_opened.first().toLocalFile().startsWith(QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(TestUrlLauncher)
#include "tst_urllauncher.moc"
