/*
 * Feeds tables of made-up input to the start-up functions and compares their results, without
 * starting the program or needing a display. Most checks are a pair of slots: Qt Test runs the one
 * ending in _data first, then calls its partner once per row, where QFETCH takes the row's values
 * by column name. A column's name and type must therefore agree in both slots, and a row's values
 * must follow the order of the addColumn calls. The slots share no state, so they can run alone or
 * in another order.
 */
#include "packsettings.h"
#include "qttranslations.h"
#include "startcommandline.h"
#include "testprogramdir.h"
#include "usagetime.h"

#include <QTranslator>
#include <QtTest>

// The pure parts of start-up: the command line and the path it names, pack.ini and the usage time.
class TestStartUp : public QObject {
    Q_OBJECT
  private slots:
    void commandLine_data();
    void commandLine();
    void launcherUser();
    void sessionCookieLeavesTheArgumentVector_data();
    void sessionCookieLeavesTheArgumentVector();
    void absoluteDrawingPath_data();
    void absoluteDrawingPath();
    void usageTime_data();
    void usageTime();
    void packSettings_data();
    void packSettings();
    void qtTextsInChinese_data();
    void qtTextsInChinese();
};

using Kind = StartCommandLine::Kind;
// addColumn and QFETCH carry the value in Qt's meta-type system, which must know the enum. The
// macro has to stand at global scope and before the first use of the type there.
Q_DECLARE_METATYPE(StartCommandLine::Kind)

void TestStartUp::commandLine_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("drawingPath");

    // Text stands before the marker on purpose: at index 0 the marker would not count, as a later
    // row shows.
    const QByteArray launched = QByteArray("a ") + kLaunchMarker;
    QTest::newRow("no arguments") << QList<QByteArray>{} << Kind::Nothing << "";
    QTest::newRow("plain path") << QList<QByteArray>{"/home/u/plan.dwg"} << Kind::Drawing
                                << "/home/u/plan.dwg";
    QTest::newRow("plain UTF-8 path")
        << QList<QByteArray>{"/home/u/图纸 1.dxf"} << Kind::Drawing << QStringLiteral("/home/u/图纸 1.dxf");
    // Without a marker nothing is decoded: a file really named with + or %20 must still be found.
    QTest::newRow("plain path keeps + and %")
        << QList<QByteArray>{"/a+b%20.dwg"} << Kind::Drawing << "/a+b%20.dwg";
    QTest::newRow("marker after text")
        << QList<QByteArray>{launched + "C%3A%2Fa%20b.dwg"} << Kind::Drawing << "C:/a b.dwg";
    QTest::newRow("plus is a blank") << QList<QByteArray>{launched + "%2Fx%2Fa+b.dxf"} << Kind::Drawing
                                     << "/x/a b.dxf";
    // Pins the order of decoding: + becomes a blank before the percent codes are resolved. The
    // other way round, %2B would turn into + and then into a blank. The decoded % is not read
    // again as the start of a code.
    QTest::newRow("encoded plus and percent")
        << QList<QByteArray>{launched + "%2Fa%2Bb%25c.dwg"} << Kind::Drawing << "/a+b%c.dwg";
    // The percent codes stand for bytes, three for each of these characters, so they must be
    // joined before the result is read as UTF-8.
    QTest::newRow("encoded UTF-8") << QList<QByteArray>{launched + "%2F%E5%9B%BE%E7%BA%B8.dwg"}
                                   << Kind::Drawing << QStringLiteral("/图纸.dwg");
    QTest::newRow("percent at the end ends the path")
        << QList<QByteArray>{launched + "%2Fa.dwg%"} << Kind::Drawing << "/a.dwg";
    // The whole argument comes back, marker included and %2F still encoded.
    QTest::newRow("marker at index 0 is a plain path")
        << QList<QByteArray>{QByteArray(kLaunchMarker) + "%2Fa.dwg"} << Kind::Drawing << "ZorIvOrI:%2Fa.dwg";
    // Index 1 is the smallest position at which a marker counts.
    QTest::newRow("marker right after one character")
        << QList<QByteArray>{QByteArray("x") + kLaunchMarker + "%2Fa.dwg"} << Kind::Drawing << "/a.dwg";
    QTest::newRow("only the last marker counts")
        << QList<QByteArray>{launched + "%2Fold.dwg" + kLaunchMarker + "%2Fnew.dwg"} << Kind::Drawing
        << "/new.dwg";
    // The position test applies to the last marker, not the first: the one at index 0 does not
    // turn the argument into a plain path when another follows.
    QTest::newRow("leading marker and a later one")
        << QList<QByteArray>{QByteArray(kLaunchMarker) + "x" + kLaunchMarker + "%2Fb.dxf"} << Kind::Drawing
        << "/b.dxf";
    QTest::newRow("marker is case-sensitive")
        << QList<QByteArray>{"a zorivori:%2Fa.dwg"} << Kind::Drawing << "a zorivori:%2Fa.dwg";
    // The kind is Drawing although the path is empty, so a caller cannot take the kind as proof
    // that there is a path.
    QTest::newRow("marker with nothing after it") << QList<QByteArray>{launched} << Kind::Drawing << "";
    // Two to four arguments name neither a drawing nor a user, even when the first is a valid
    // path. One argument means a drawing, and from five on a user.
    QTest::newRow("two arguments") << QList<QByteArray>{"/a.dwg", "/b.dwg"} << Kind::Nothing << "";
    QTest::newRow("three arguments") << QList<QByteArray>{"/a.dwg", "b", "c"} << Kind::Nothing << "";
    QTest::newRow("four arguments") << QList<QByteArray>{"/a.dwg", "b", "c", "d"} << Kind::Nothing << "";
    QTest::newRow("five arguments") << QList<QByteArray>{"/a.dwg", "u", "o", "n", "SESSION=c"}
                                    << Kind::SignedInUser << "";
    QTest::newRow("six arguments") << QList<QByteArray>{"launcher", "u", "o", "n", "SESSION=c", "extra"}
                                   << Kind::SignedInUser << "";
}

void TestStartUp::commandLine() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(Kind, kind);
    QFETCH(QString, drawingPath);
    const StartCommandLine line = parseStartCommandLine(arguments);
    QCOMPARE(line.kind, kind);
    QCOMPARE(line.drawingPath, drawingPath);
    // The raw argument is compared for drawings alone; it must be the text as received, before any
    // decoding.
    if (kind == Kind::Drawing)
        QCOMPARE(line.rawArgument, arguments.first());
}

void TestStartUp::launcherUser() {
    const QString cookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
    // Position alone decides the meaning: the second to fifth arguments are user id, organisation
    // id, user name and cookie. The name is not ASCII, to show that the bytes are read as UTF-8.
    const StartCommandLine line = parseStartCommandLine(
        {"/ignored.dwg", "u-1001", "org-demo", QStringLiteral("李四").toUtf8(), cookie.toUtf8(), "sixth"});
    QCOMPARE(line.userId, QStringLiteral("u-1001"));
    QCOMPARE(line.orgId, QStringLiteral("org-demo"));
    QCOMPARE(line.userName, QStringLiteral("李四"));
    QCOMPARE(line.cookie, cookie);
    // The log text names the five arguments, the cookie only masked; the sixth is ignored.
    QVERIFY2(line.userParams.startsWith(QStringLiteral("1:/ignored.dwg;2:u-1001;3:org-demo;4:李四;5:")),
             qPrintable(line.userParams));
    // A piece from the middle of the cookie is searched for, so the test leaves open how the
    // masked text looks as long as this part is gone.
    QVERIFY(!line.userParams.contains(QStringLiteral("demo-session")));
    QVERIFY(!line.userParams.contains(QStringLiteral("sixth")));
    QVERIFY(line.userParams.endsWith(QLatin1Char(';')));
}

namespace {
// What the system shows other users as a process's arguments, read from the argument area as it
// does: the area whole, arguments separated by zero bytes; or, when the area's last byte is no
// longer zero (a program that set its own title), the text up to the first zero byte.
QByteArray shownBySystem(const QByteArray &area) {
    // The zero byte found is kept in the result, hence the + 1. Without any zero byte indexOf
    // gives -1 and the result is empty.
    if (!area.isEmpty() && area.back() != '\0')
        return area.left(area.indexOf('\0') + 1);
    return area;
}
} // namespace

void TestStartUp::sessionCookieLeavesTheArgumentVector_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QByteArray>("shown");      // what other users see afterwards
    // The length is given because the text holds a zero byte at its end, where the constructor
    // would otherwise stop counting. The 35 bytes are exactly those of the program's name and four
    // arguments, with blanks in place of the zero bytes between them.
    const QByteArray title("TarnwickCAD x u-1001 org-demo demo\0", 35);
    // Cookies of every length leave the same text: neither its characters nor its length show.
    QTest::newRow("launcher's user")
        << QStringList{"x", "u-1001", "org-demo", "demo", "SESSION=abc", "sixth"} << title;
    QTest::newRow("a long cookie") << QStringList{"x", "u-1001", "org-demo", "demo", QString(300, 'k')} << title;
    QTest::newRow("a one-letter cookie") << QStringList{"x", "u-1001", "org-demo", "demo", "c"} << title;
    // The tightest case: an empty cookie still has its closing zero byte, so the area is 36 bytes
    // long and just one is left after the 35 of the title, for the non-zero mark.
    QTest::newRow("an empty cookie") << QStringList{"x", "u-1001", "org-demo", "demo", ""} << title;
    // With fewer than five arguments there is no cookie, and the area must stay as it was, zero
    // bytes between the arguments included.
    QTest::newRow("four carry nothing")
        << QStringList{"a", "b", "c", "d"} << QByteArray("TarnwickCAD\0a\0b\0c\0d\0", 20);
    QTest::newRow("a drawing") << QStringList{"/plans/a.dwg"} << QByteArray("TarnwickCAD\0/plans/a.dwg\0", 25);
    QTest::newRow("none") << QStringList{} << QByteArray("TarnwickCAD\0", 12);
}

void TestStartUp::sessionCookieLeavesTheArgumentVector() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, shown);
    // One area, as the system lays the arguments out.
    QStringList all{QStringLiteral("TarnwickCAD")};
    all += arguments;
    QByteArray area;
    // Offsets are noted first and turned into pointers once the area is complete, since appending
    // can move the buffer and leave earlier pointers dangling.
    std::vector<int> offsets;
    for (const QString &argument : all) {
        offsets.push_back(area.size());
        area += argument.toUtf8() + '\0';
    }
    // This shares its bytes with the area until the first call of data() below, which gives the
    // area a buffer of its own. Later calls return that same buffer, so the pointers stay valid.
    const QByteArray before = area;
    std::vector<char *> argv;
    for (const int offset : offsets)
        argv.push_back(area.data() + offset);
    // As in main, argv ends with a null pointer that argc does not count.
    argv.push_back(nullptr);

    // The constructor must copy the arguments before it overwrites the area: the checks below find
    // the cookie gone from the area but whole in the copy.
    ProgramArguments copy(int(all.size()), argv.data());
    QCOMPARE(area.size(), before.size());
    QCOMPARE(shownBySystem(area), shown);
    if (arguments.size() >= 5) {
        // Nothing of the cookie (or of what followed it) is left anywhere in the area: after the
        // text shown come only zero bytes, and the last byte that marks the area as retitled.
        const QByteArray rest = area.mid(shown.size());
        // Must come first: chopped(1) and back() below need at least one byte.
        QVERIFY(!rest.isEmpty());
        // For the first row the area has 53 bytes: 35 of title, then 17 zero bytes and the mark in
        // place of "SESSION=abc" and "sixth".
        QCOMPARE(rest.chopped(1), QByteArray(rest.size() - 1, '\0'));
        QVERIFY(rest.back() != '\0');
    }
    // The program reads the arguments as given.
    QCOMPARE(copy.argc(), int(all.size()));
    QStringList read;
    for (int i = 0; i < copy.argc(); ++i)
        read << QString::fromUtf8(copy.argv()[i]);
    QCOMPARE(read, all);
    // The copy keeps the null pointer at the end too, for code that walks argv without argc.
    QVERIFY(!copy.argv()[copy.argc()]);
}

void TestStartUp::absoluteDrawingPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name in the working folder") << "plan.dxf"
                                                << "/home/u/plans"
                                                << "/home/u/plans/plan.dxf";
    QTest::newRow("relative folder") << "x.dwg/plan.dxf"
                                     << "/home/u"
                                     << "/home/u/x.dwg/plan.dxf";
    // The folder's closing slash must not be doubled, and "a/.." is resolved as text: no such
    // folder has to exist.
    QTest::newRow("dot segments") << "./a/../plan.dxf"
                                  << "/home/u/"
                                  << "/home/u/plan.dxf";
    QTest::newRow("UTF-8 with blanks") << QStringLiteral("平面 1.dxf") << QStringLiteral("/home/u/图纸")
                                       << QStringLiteral("/home/u/图纸/平面 1.dxf");
    QTest::newRow("absolute stays") << "/srv/plan.dwg"
                                    << "/home/u"
                                    << "/srv/plan.dwg";
    // Joined like any other relative path, an empty one would name the working folder itself.
    QTest::newRow("empty stays empty") << ""
                                       << "/home/u"
                                       << "";
}

void TestStartUp::absoluteDrawingPath() {
    QFETCH(QString, path);
    QFETCH(QString, workingFolder);
    QFETCH(QString, expected);
    // The :: is needed: inside the class the slot of the same name hides the function under test.
    QCOMPARE(::absoluteDrawingPath(path, workingFolder), expected);
}

void TestStartUp::usageTime_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("minutes");
    const QDate day(2024, 3, 1);
    QTest::newRow("under a minute") << QDateTime(day, QTime(9, 0, 0)) << QDateTime(day, QTime(9, 0, 59))
                                    << qint64(59) << 0;
    // 179 seconds are two full minutes and 59 seconds; the minutes are cut, not rounded to 3.
    QTest::newRow("remainder dropped")
        << QDateTime(day, QTime(9, 0, 0)) << QDateTime(day, QTime(9, 2, 59)) << qint64(179) << 2;
    QTest::newRow("over midnight") << QDateTime(day, QTime(23, 50, 0))
                                   << QDateTime(day.addDays(1), QTime(0, 10, 0)) << qint64(1200) << 20;
    // The end lies 3600 seconds before the start; the result is held at 0 rather than going
    // negative.
    QTest::newRow("clock set back") << QDateTime(day, QTime(9, 0, 0)) << QDateTime(day, QTime(8, 0, 0))
                                    << qint64(0) << 0;
}

void TestStartUp::usageTime() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(qint64, seconds);
    QFETCH(int, minutes);
    const UsageTime time = usageTimeBetween(start, end);
    QCOMPARE(time.seconds, seconds);
    QCOMPARE(time.minutes, minutes);
    // The lines must agree with the values above, so a clock set back is logged with a difference
    // of 0 too. The times carry no date: the run over midnight reads 23:50:00 to 00:10:00, and the
    // difference of 1200 makes it clear.
    const QStringList lines = usageTimeLogLines(start, end);
    QCOMPARE(lines, QStringList({QStringLiteral("启动时间：") + start.toString("hh:mm:ss"),
                                 QStringLiteral("结束时间：") + end.toString("hh:mm:ss"),
                                 QStringLiteral("差值：%1").arg(seconds),
                                 QStringLiteral("使用时长(分钟)：%1").arg(minutes)}));
}

void TestStartUp::packSettings_data() {
    QTest::addColumn<QByteArray>("file"); // "" = no pack.ini
    QTest::addColumn<QByteArray>("channel");
    QTest::addColumn<bool>("isPackage");
    QTest::newRow("missing") << QByteArray() << QByteArray() << false;
    // The channel is expected as the same bytes that stand in the file, so text beyond ASCII must
    // pass through unchanged.
    QTest::newRow("package with channel")
        << QByteArray("[IS3DPACK]\nchannel=官方\nis3dpack=true\n") << QByteArray("官方") << true;
    // The channel is reported even where the installation is not a package: the two values do not
    // depend on each other.
    QTest::newRow("no package") << QByteArray("[IS3DPACK]\nchannel=web\nis3dpack=false\n")
                                << QByteArray("web") << false;
    // Keys count in their own section alone; the same key elsewhere gives the result of a missing
    // file.
    QTest::newRow("other section only") << QByteArray("[OTHER]\nchannel=x\n") << QByteArray() << false;
}

void TestStartUp::packSettings() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, channel);
    QFETCH(bool, isPackage);
    TestProgramDir dir;
    if (!file.isEmpty())
        QVERIFY(dir.write(QStringLiteral("pack.ini"), file));
    const PackSettings pack = readPackSettings(dir.path());
    QCOMPARE(pack.channel, channel);
    QCOMPARE(pack.isPackage, isPackage);
    // Reading must not create the file: where the row wrote none, there is still none afterwards.
    QVERIFY(!file.isEmpty() || !QFile::exists(dir.filePath(QStringLiteral("pack.ini"))));
}

void TestStartUp::qtTextsInChinese_data() {
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("english");
    QTest::addColumn<QString>("chinese");
    // Context and English text together are the key of a translation and must match Qt's source
    // exactly, down to the colon and the & of the rows below.
    QTest::newRow("message box OK") << QByteArray("QPlatformTheme") << QByteArray("OK")
                                    << QStringLiteral("确定");
    QTest::newRow("dialog Cancel") << QByteArray("QPlatformTheme") << QByteArray("Cancel")
                                   << QStringLiteral("取消");
    QTest::newRow("layer manager Close")
        << QByteArray("QPlatformTheme") << QByteArray("Close") << QStringLiteral("关闭");
    QTest::newRow("file dialog Look in")
        << QByteArray("QFileDialog") << QByteArray("Look in:") << QStringLiteral("查找范围：");
    // The & marks the shortcut letter. The Chinese word has no S, so the letter follows in
    // brackets.
    QTest::newRow("file dialog Save")
        << QByteArray("QFileDialog") << QByteArray("&Save") << QStringLiteral("保存(&S)");
    QTest::newRow("colour dialog") << QByteArray("QColorDialog") << QByteArray("Select Color")
                                   << QStringLiteral("选择颜色");
}

// Qt's own texts come from the translations installed with Qt (Debian's qttranslations5-l10n).
void TestStartUp::qtTextsInChinese() {
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, english);
    QFETCH(QString, chinese);
    // Asked directly and not installed in the application, so no other test sees Chinese texts.
    QTranslator translator;
    QVERIFY2(loadQtTranslations(translator), "Qt's Chinese translations are not installed");
    // The translator returns an empty string for a text it does not know, not the English one, so
    // a gap in the translations shows up as a mismatch.
    QCOMPARE(translator.translate(context.constData(), english.constData()), chinese);
}

// Creates a QCoreApplication, which is enough here as no window or dialog is made.
QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
