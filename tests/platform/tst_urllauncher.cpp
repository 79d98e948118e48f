/*
 * Checks which URLs and folders UrlLauncher hands on, and how a failure gets back to the caller.
 * Before each row init() installs a launcher that appends to m_opened, and cleanup() puts the
 * former one back, so a row sees only its own calls. The last test replaces the recorder with an
 * empty launcher and points PATH at a temporary folder, which makes open() look for an xdg-open
 * script there.
 */
#include "urllauncher.h"

#include <QtTest>

// What reaches the desktop's opener: web pages and the program's own folders, nothing else. The
// launcher is replaced by a recorder, so nothing is started, except where a stand-in opener on
// the PATH shows how a failing one is reported.
class TestUrlLauncher : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void onlyWebPagesOpen_data();
    void onlyWebPagesOpen();
    void foldersOpenByTheirPath_data();
    void foldersOpenByTheirPath();
    void aFailingOpenerIsReported_data();
    void aFailingOpenerIsReported();

  private:
    QList<QUrl> m_opened;
    UrlLauncher::Launcher m_previous;
    // Created once with the test object and shared by its rows, so folders made for one row still
    // exist in the next.
    QTemporaryDir m_dir;
};

void TestUrlLauncher::init() {
    m_opened.clear();
    // Returning true reports a successful launch, so a false from open() in the recorded tests
    // comes from its own checks.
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
    // An allowed scheme is not enough: the host is empty here, and the rest is a local-looking
    // path.
    QTest::newRow("web page without a host") << "http:///etc/passwd" << false;
    QTest::newRow("a bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("looks like an option") << "--help" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUrlLauncher::onlyWebPagesOpen() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QCOMPARE(UrlLauncher::open(QUrl(url, QUrl::TolerantMode)), opens);
    // The count shows that a refused URL never reached the launcher, which the return value alone
    // would not prove.
    QCOMPARE(m_opened.size(), opens ? 1 : 0);
}

void TestUrlLauncher::foldersOpenByTheirPath_data() {
    QTest::addColumn<QString>("path"); // in the test folder
    QTest::addColumn<bool>("opens");
    QTest::newRow("folder") << "plans" << true;
    // The full path begins with the test folder's, so the opener can't take "-x" for an option;
    // the test checks for the leading slash.
    QTest::newRow("folder named like an option") << "-x" << true;
    QTest::newRow("file") << "plans/a.dwg" << false;
    QTest::newRow("missing") << "gone" << false;
}

void TestUrlLauncher::foldersOpenByTheirPath() {
    QFETCH(QString, path);
    QFETCH(bool, opens);
    // mkpath() also succeeds when the folder already exists, so this can be repeated for each row.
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

void TestUrlLauncher::aFailingOpenerIsReported_data() {
    QTest::addColumn<QString>("opener"); // the stand-in xdg-open's script, "" = none on the PATH
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("failed");
    QTest::newRow("no opener installed") << "" << false << true;
    // Starting and succeeding are separate: the script runs, so open() returns true, and its exit
    // code 3 is reported later through the callback.
    QTest::newRow("no browser found") << "exit 3" << true << true;
    QTest::newRow("page handed over") << "exit 0" << true << false;
    // The opener would succeed, so the failure can only come from the check of the URL.
    QTest::newRow("bad URL refused first") << "exit 0" << false << true;
}

void TestUrlLauncher::aFailingOpenerIsReported() {
    QFETCH(QString, opener);
    QFETCH(bool, started);
    QFETCH(bool, failed);
    QTemporaryDir bin;
    if (!opener.isEmpty()) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + opener.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced, not extended, so a desktop's real xdg-open can't be found. The script
    // still runs because it names /bin/sh in full and exit is built into the shell.
    qputenv("PATH", bin.path().toUtf8());
    UrlLauncher::setLauncher({});
    int failures = 0;
    // The URL is chosen by the row's name, so renaming that row means changing this text too.
    const QUrl url(QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("bad URL refused first")
                       ? QStringLiteral("file:///etc/passwd")
                       : QStringLiteral("http://127.0.0.1:9/help"));
    const bool opened = UrlLauncher::open(url, [&failures] { ++failures; });
    // Restored before the first comparison, since a failing QCOMPARE returns at once and would
    // leave later code with the temporary PATH.
    qputenv("PATH", path);
    QCOMPARE(opened, started);
    // The callback may arrive after open() has returned, so a failure is awaited for up to 10
    // seconds with the event loop running. A success has nothing to wait for; half a second gives
    // an unwanted callback time to show up before the final count.
    if (failed)
        QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 10000);
    else
        QTest::qWait(500);
    QCOMPARE(failures, failed ? 1 : 0);
}
