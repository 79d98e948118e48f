/*
 * Runs tables of input and expected output through the conversions: percent decoding, the value of
 * one digit, GB2312 to UTF-8, and QString to the local 8-bit encoding. QtTest calls each slot once
 * per row of the data slot with the same name. Many rows fix what malformed input gives, since
 * callers get a result rather than an error.
 */
#include "textconvert.h"

#include <QtTest>

class TestTextConvert : public QObject {
    Q_OBJECT
private slots:
    void urlDecode_data();
    void urlDecode();
    void hexCharValue_data();
    void hexCharValue();
    void gb2312ToUtf8_data();
    void gb2312ToUtf8();
    void local8BitStopsAtZero();
};

void TestTextConvert::urlDecode_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("slash and plus") << QByteArray("a%2Fb+c") << QByteArray("a/b c");
    QTest::newRow("path") << QByteArray("C%3A%2Fa%20b.dwg") << QByteArray("C:/a b.dwg");
    QTest::newRow("utf-8 bytes") << QByteArray("%E5%9B%BE.dxf") << QByteArray("\xe5\x9b\xbe.dxf");
    // The missing second digit counts as zero: 4 * 16 + 0 = 0x40.
    QTest::newRow("one digit at the end") << QByteArray("%4") << QByteArray("\x40");
    // Both digits are missing, so the percent sign becomes a zero byte. The length 3 is needed to
    // keep that byte in the expected array.
    QTest::newRow("lone percent at the end") << QByteArray("ab%") << QByteArray("ab\0", 3);
    // z counts as 35, so the sum is 595 (0x253), and only its low byte 0x53 is kept.
    QTest::newRow("letters past F") << QByteArray("%zz") << QByteArray(1, char((35 * 16 + 35) & 0xFF));
    // The bad digit is still consumed: 0 * 16 + 1 = 1, and the x after it is plain text.
    QTest::newRow("bad digit counts as zero") << QByteArray("%!1x") << QByteArray("\x01x");
    QTest::newRow("plain") << QByteArray("plain.dwg") << QByteArray("plain.dwg");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestTextConvert::urlDecode() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(UrlDecode(input), expected);
}

void TestTextConvert::hexCharValue_data() {
    QTest::addColumn<QChar>("ch");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << QChar('0') << 0;
    QTest::newRow("9") << QChar('9') << 9;
    QTest::newRow("A") << QChar('A') << 10;
    QTest::newRow("f") << QChar('f') << 15;
    // Letters go on counting past F, in either case, up to 35 for z.
    QTest::newRow("G") << QChar('G') << 16;
    QTest::newRow("z") << QChar('z') << 35;
    QTest::newRow("Z") << QChar('Z') << 35;
    QTest::newRow("punctuation") << QChar('%') << 0;
    QTest::newRow("non-ascii") << QChar(0x56fe) << 0;
}

void TestTextConvert::hexCharValue() {
    QFETCH(QChar, ch);
    QFETCH(int, value);
    QCOMPARE(HexCharValue(ch), value);
}

void TestTextConvert::gb2312ToUtf8_data() {
    QTest::addColumn<QByteArray>("gb2312");
    QTest::addColumn<QString>("expected");
    // "错误" and "请重新启动软件" in GB2312.
    QTest::newRow("error title") << QByteArray("\xb4\xed\xce\xf3") << QStringLiteral("错误");
    QTest::newRow("sentence") << QByteArray("\xc7\xeb\xd6\xd8\xd0\xc2\xc6\xf4\xb6\xaf\xc8\xed\xbc\xfe")
                              << QStringLiteral("请重新启动软件");
    QTest::newRow("mixed ascii") << QByteArray("Corvel\xbf\xcd\xb7\xfe") << QStringLiteral("Corvel客服");
    // The explicit length puts the zero and two more bytes into the input; those two must not
    // reach the result.
    QTest::newRow("stops at zero") << QByteArray("\xb4\xed\0\xce\xf3", 5) << QStringLiteral("错");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextConvert::gb2312ToUtf8() {
    QFETCH(QByteArray, gb2312);
    QFETCH(QString, expected);
    QCOMPARE(Gb2312ToUtf8(gb2312), expected.toUtf8());
}

void TestTextConvert::local8BitStopsAtZero() {
    // Expecting UTF-8 here presumes a system whose local encoding is UTF-8.
    QCOMPARE(QStringToLocal8BitString(QStringLiteral("/tmp/图纸.dwg")), QStringLiteral("/tmp/图纸.dwg").toUtf8());
    // The length 3 keeps the inner zero in the QString, so the cut is made by the conversion.
    QCOMPARE(QStringToLocal8BitString(QString::fromUtf8("a\0b", 3)), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestTextConvert)
#include "tst_textconvert.moc"
