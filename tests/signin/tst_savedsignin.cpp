/*
 * Checks the saved sign-in from the inside out: building the tagged text, applying its lines to a
 * LoginRecord, scrambling and descrambling it with the state key, and writing it to disk. The
 * round-trip test chains the first three steps in the order a save and a later load use them. The
 * file tests work in temporary folders and look at content, permissions and leftovers, including
 * after writes that must fail.
 */
#include "configfile.h"
#include "filesizelimit.h"
#include "savedsignin.h"

#include <QtTest>

#include <sys/stat.h>

// The saved sign-in's text, its line reader, the cookie rule and the owner-only atomic write.
class TestSavedSignIn : public QObject {
    Q_OBJECT
  private slots:
    void textHasFiveTaggedLines();
    void linesApplyToTheRecord_data();
    void linesApplyToTheRecord();
    void scrambledTextRoundTrips_data();
    void scrambledTextRoundTrips();
    void acceptableCookies_data();
    void acceptableCookies();
    void writeIsOwnerOnlyAndReplacesTheFile();
    void failedWriteReportsFailure();
};

void TestSavedSignIn::textHasFiveTaggedLines() {
    // The record's first field is its cookie. It is set to "ignored" to show that the text takes
    // the cookie from the separate argument, "SESSION=abc".
    const LoginRecord record{QStringLiteral("ignored"), QStringLiteral("u1"), QStringLiteral("o1"),
                             QStringLiteral("李四"), QStringLiteral("t1")};
    QCOMPARE(savedSignInText(QStringLiteral("SESSION=abc"), record),
             QStringLiteral("cookie:SESSION=abc\nuserid:u1\norganid:o1\nusername:李四\ntenantid:t1\n"));
}

void TestSavedSignIn::linesApplyToTheRecord_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("expected"); // cookie, userid, organid, username, tenantid
    QTest::addColumn<bool>("hadCookie");
    // The same values the test body puts in the record beforehand, so an "old-" entry in a result
    // means that field was left alone.
    const QStringList earlier{"old-c", "old-u", "old-o", "old-n", "old-t"};
    QTest::newRow("as written") << "cookie:c\nuserid:u\norganid:o\nusername:n\ntenantid:t\n"
                                << QStringList{"c", "u", "o", "n", "t"} << true;
    QTest::newRow("other order") << "tenantid:t\nusername:n\ncookie:c\norganid:o\nuserid:u"
                                 << QStringList{"c", "u", "o", "n", "t"} << true;
    QTest::newRow("tag in the middle of a line changes nothing")
        << "xx userid:u yy" << QStringList{"old-c", "old-u", "old-o", "old-n", "old-t"} << false;
    // One leading tag is removed and the rest of the line is the value: "cookie:acookie:bcookie:"
    // gives "acookie:bcookie:".
    QTest::newRow("a value may hold its own tag")
        << "cookie:acookie:bcookie:" << QStringList{"acookie:bcookie:", "old-u", "old-o", "old-n", "old-t"}
        << true;
    // Tags count at the start of a line only. Neither line starts with "cookie:", so the earlier
    // cookie stays and the result is false, whatever the user name contains.
    QTest::newRow("a value may hold another field's tag")
        << "userid:x cookie:y\nusername:evilcookie:SESSION=stolen"
        << QStringList{"old-c", "x cookie:y", "old-o", "evilcookie:SESSION=stolen", "old-t"} << false;
    QTest::newRow("missing username keeps the earlier one")
        << "cookie:c\nuserid:u" << QStringList{"c", "u", "old-o", "old-n", "old-t"} << true;
    // Tags are matched with their case, so "COOKIE:x" is no cookie line.
    QTest::newRow("lines without a tag change nothing") << "hello\n\nCOOKIE:x" << earlier << false;
    // An empty value overwrites the earlier one, unlike a missing line, which keeps it.
    QTest::newRow("empty value is a value")
        << "username:" << QStringList{"old-c", "old-u", "old-o", "", "old-t"} << false;
}

void TestSavedSignIn::linesApplyToTheRecord() {
    QFETCH(QString, plain);
    QFETCH(QStringList, expected);
    QFETCH(bool, hadCookie);
    LoginRecord record{"old-c", "old-u", "old-o", "old-n", "old-t"};
    // The return value says whether a cookie line was found, not whether anything changed: the
    // "username:" row alters the record and still returns false.
    QCOMPARE(applySavedSignInLines(plain, record), hadCookie);
    QCOMPARE((QStringList{record.cookie, record.userid, record.organid, record.username, record.tenantid}),
             expected);
}

// Whatever the values hold, each is read back as itself (a line break, which cannot be kept on its
// line, as a blank).
void TestSavedSignIn::scrambledTextRoundTrips_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("Chinese") << "张三"
                             << "张三";
    QTest::newRow("holds the cookie tag") << "evil cookie:SESSION=stolen"
                                          << "evil cookie:SESSION=stolen";
    // Each break character turns into one blank, so "\n" gives one and "\r\n" gives two. Without
    // this the name would add cookie and userid lines of its own.
    QTest::newRow("holds a line of its own") << "a\ncookie:SESSION=stolen\r\nuserid:x"
                                             << "a cookie:SESSION=stolen  userid:x";
}

void TestSavedSignIn::scrambledTextRoundTrips() {
    QFETCH(QString, username);
    QFETCH(QString, readBack);
    const LoginRecord written{
        {}, QStringLiteral("u-1"), QStringLiteral("org"), username, QStringLiteral("t")};
    const QString key = QString::fromLatin1(kStateKey);
    const QString stored = encodeStateText(savedSignInText(QStringLiteral("SESSION=1"), written), key);
    // The tag must not be readable in the stored form, which shows that the text really was
    // scrambled.
    QVERIFY(!stored.contains(QLatin1String("cookie:")));
    // Starts out empty, so the values compared below can only have come from the stored text.
    LoginRecord read;
    QVERIFY(applySavedSignInLines(decodeStateText(stored, key), read));
    QCOMPARE(read.cookie, QStringLiteral("SESSION=1"));
    QCOMPARE(read.userid, QStringLiteral("u-1"));
    QCOMPARE(read.username, readBack);
    QCOMPARE(read.tenantid, QStringLiteral("t"));
}

void TestSavedSignIn::acceptableCookies_data() {
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("session cookie") << "SESSION=3f2a; path=/" << true;
    // The length limit is inclusive: 4096 characters pass and 4097 do not.
    QTest::newRow("4096 characters") << QString(4096, QLatin1Char('a')) << true;
    QTest::newRow("4097 characters") << QString(4097, QLatin1Char('a')) << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("CR LF header injection") << "SESSION=1\r\nX-Admin: 1" << false;
    QTest::newRow("LF") << "a\nb" << false;
    // The explicit length of 3 keeps the NUL inside the string; without it the conversion would
    // stop at "a".
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("DEL") << QString::fromLatin1("a\x7f") << false;
    QTest::newRow("non-ASCII") << "会话=1" << false;
}

void TestSavedSignIn::acceptableCookies() {
    QFETCH(QString, cookie);
    QFETCH(bool, accepted);
    QCOMPARE(isAcceptableCookie(cookie), accepted);
}

void TestSavedSignIn::writeIsOwnerOnlyAndReplacesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("testConfig.js"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new text, so a write that did not replace the whole file would leave a
        // visible tail. The enclosing block closes the file before it is written again.
        old.write("an older, longer sign-in that must be replaced whole");
    }
    // Opened up to group and others on purpose: the 0600 found later must then come from the write
    // and not from the old file's mode.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // The scrambled text holds control characters (the Base64 fill becomes a line feed): kept as is.
    const QString text = QStringLiteral("v\x1c\x18\n");
    QVERIFY(writeOwnerOnlyFile(path, text));
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("v\x1c\x18\n"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permission bits to compare.
    QCOMPARE(int(info.st_mode & 0777), 0600);
    // Hidden files are listed too, so a temporary file left beside the target would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("testConfig.js")});
}

void TestSavedSignIn::failedWriteReportsFailure() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("testConfig.js"))); // a folder where the file belongs
    QVERIFY(!writeOwnerOnlyFile(dir.filePath(QStringLiteral("testConfig.js")), QStringLiteral("x")));
    // The second way to fail: the parent folder does not exist, and the write must report that and
    // not create it.
    QVERIFY(!writeOwnerOnlyFile(dir.filePath(QStringLiteral("missing/testConfig.js")), QStringLiteral("x")));
    // The failed write must not have removed or replaced the folder standing in its place.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("testConfig.js"))).isDir());

    // A disk that takes no more than 16 bytes: the earlier sign-in stays whole.
    const QString path = dir.filePath(QStringLiteral("kept.js"));
    QVERIFY(writeOwnerOnlyFile(path, QStringLiteral("earlier")));
    {
        FileSizeLimit limit(16);
        // 64 one-byte characters cannot fit in 16 bytes, whereas "earlier" took 7. The write must
        // report the failure and leave those 7 bytes untouched.
        QVERIFY(!writeOwnerOnlyFile(path, QString(64, QLatin1Char('x'))));
    }
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSavedSignIn)
#include "tst_savedsignin.moc"
