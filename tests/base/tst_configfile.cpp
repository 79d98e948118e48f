/*
 * Covers two layers that build on each other: text is turned into Base64 and scrambled with a key,
 * and the JSON that comes out of decoding is searched for single values. The first tests encode
 * and decode in memory. The config tests go the whole way, from a scrambled config.txt through
 * ReadConfigFile to GetJsonValue. ReadConfigFile takes no path, so a TestProgramDir has to be in
 * place before it is called.
 */
#include "configfile.h"
#include "testprogramdir.h"

#include <QtTest>

class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void sameFirstKeyCharScramblesAlike();
    void damagedInputDecodesWithoutCrash();
    void readConfigJoinsLines();
    void missingConfigReadsEmpty();
    void getJsonValue_data();
    void getJsonValue();
};

void TestConfigFile::scrambleRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("cookie:abc\nuserid:42\n");
    // Base64 "7w==": '7' scrambles to NUL and '=' to a line feed with the key "730581946".
    QTest::newRow("base64 with 7 and =") << QString::fromLatin1("\xef");
    QTest::newRow("chinese") << QStringLiteral("我的文件 学习 工作");
    QTest::newRow("json") << QStringLiteral("{\"FileService\":{\"Url\":\"http://127.0.0.1:8080/file/\"}}");
}

void TestConfigFile::scrambleRoundTrip() {
    QFETCH(QString, text);
    const QString key = QString::fromLatin1(kStateKey);
    const QString scrambled = encodeStateText(text, key);
    QCOMPARE(decodeStateText(scrambled, key), text);
    // The empty row is left out, because an empty text has nothing in it that scrambling could
    // change.
    if (!text.isEmpty())
        QVERIFY(scrambled != text);
}

// Only the first character of the key counts: "7" and "730581946" give the same result, "8" a
// different one. Text written under one key can therefore be read with another that starts alike.
void TestConfigFile::sameFirstKeyCharScramblesAlike() {
    const QString text = QStringLiteral("userid:7;cookie:x=y");
    QCOMPARE(encodeStateText(text, QStringLiteral("7")), encodeStateText(text, QStringLiteral("730581946")));
    QVERIFY(encodeStateText(text, QStringLiteral("8")) != encodeStateText(text, QStringLiteral("7")));
    // Scrambling is its own inverse, so one function serves both directions. This fits an
    // exclusive-or with the key character: '7' (0x37) with itself gives 0x00, and '=' (0x3D) with
    // '7' gives 0x0A, the line feed.
    const QString once = scrambleText(text, QLatin1Char('7'));
    QCOMPARE(scrambleText(once, QLatin1Char('7')), text);
}

void TestConfigFile::damagedInputDecodesWithoutCrash() {
    const QString key = QString::fromLatin1(kStateKey);
    QString scrambled = encodeStateText(QStringLiteral("{\"A\":\"x\"}"), key);
    // Damages both ends: three characters are cut off the tail, and four foreign ones go in at
    // index 2, which shifts everything after them. The result need not be readable, but looking up
    // "A" in it must give an empty value.
    scrambled.chop(3);
    scrambled.insert(2, QStringLiteral("\x01\x02 !"));
    const QString decoded = decodeStateText(scrambled, key);
    QCOMPARE(GetJsonValue(decoded, "A", QByteArray()), QByteArray());
    // Undecodable input may give an empty string or nonsense, but not a null QString.
    QCOMPARE(decodeStateText(QStringLiteral("\xff\xfe not base64"), key).isNull(), false);
}

void TestConfigFile::readConfigJoinsLines() {
    TestProgramDir dir;
    QVERIFY(dir.isValid());
    // The JSON is chosen so that its Base64 holds '7' and ends in "=" fill: the scrambled text
    // then carries NUL bytes and a line feed of its own.
    const QString json = QStringLiteral("{\"Oss\":{\"Bucket\":\"b77\",\"Port\":7},\"Name\":\"图纸\"}");
    const QString key = QString::fromLatin1(kStateKey);
    const QByteArray base64 = json.toUtf8().toBase64();
    // These checks guard the sample, not the code under test. If the JSON were changed so that its
    // Base64 had no '7' or no fill, the test would still pass but no longer cover the awkward
    // bytes.
    QVERIFY(base64.contains('7'));
    QVERIFY(base64.endsWith('='));
    const QByteArray scrambled = encodeStateText(json, key).toUtf8();
    QVERIFY(scrambled.contains('\0'));
    QVERIFY(scrambled.contains('\n'));

    QByteArray split;
    // Cuts the text into lines of 10 bytes; mid() stops at the end, so 25 bytes would give lines
    // of 10, 10 and 5, each followed by "\r\n". The reader must arrive at the same JSON although
    // these breaks are mixed with the line feed that belongs to the text.
    for (int i = 0; i < scrambled.size(); i += 10)
        split += scrambled.mid(i, 10) + "\r\n";
    QVERIFY(dir.write(QStringLiteral("config.txt"), split));
    const QString text = ReadConfigFile();
    QCOMPARE(GetJsonValue(text, "Oss", "Bucket"), QByteArray("b77"));
    QCOMPARE(GetJsonValue(text, "Oss", "Port"), QByteArray("7"));
    QCOMPARE(QString::fromUtf8(GetJsonValue(text, "Name", QByteArray())), QStringLiteral("图纸"));
}

// The folder is created but nothing is written to it, so there is no config.txt. The empty text
// can go straight into GetJsonValue, which lets callers skip a check in between.
void TestConfigFile::missingConfigReadsEmpty() {
    TestProgramDir dir;
    QVERIFY(ReadConfigFile().isEmpty());
    QVERIFY(GetJsonValue(ReadConfigFile(), "Oss", "Bucket").isEmpty());
}

// An empty subKey asks for the top-level value; otherwise key names an object and subKey a member
// of it. An empty result has many causes: a missing key, null, an array, an object or an empty
// string. Callers cannot tell these apart.
void TestConfigFile::getJsonValue_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("subKey");
    QTest::addColumn<QByteArray>("expected");
    const QString doc = QStringLiteral(
        "{\"A\":\"x\",\"N\":8080,\"F\":0.5,\"Big\":1e21,\"T\":true,\"Fa\":false,\"Z\":null,\"L\":[1,2],"
        "\"O\":{\"B\":2,\"S\":\"s\",\"E\":\"\",\"U\":\"地址\"}}");
    QTest::newRow("string") << doc << QByteArray("A") << QByteArray() << QByteArray("x");
    QTest::newRow("integer number") << doc << QByteArray("N") << QByteArray() << QByteArray("8080");
    QTest::newRow("fraction") << doc << QByteArray("F") << QByteArray() << QByteArray("0.5");
    // Written as 1e21 but returned as 1e+21: the number is parsed and formatted anew, not copied
    // from the text.
    QTest::newRow("large number") << doc << QByteArray("Big") << QByteArray() << QByteArray("1e+21");
    QTest::newRow("true") << doc << QByteArray("T") << QByteArray() << QByteArray("true");
    QTest::newRow("false") << doc << QByteArray("Fa") << QByteArray() << QByteArray("false");
    QTest::newRow("null") << doc << QByteArray("Z") << QByteArray() << QByteArray();
    QTest::newRow("array") << doc << QByteArray("L") << QByteArray() << QByteArray();
    QTest::newRow("object read as value") << doc << QByteArray("O") << QByteArray() << QByteArray();
    QTest::newRow("missing key") << doc << QByteArray("Q") << QByteArray() << QByteArray();
    QTest::newRow("sub number") << doc << QByteArray("O") << QByteArray("B") << QByteArray("2");
    QTest::newRow("sub string") << doc << QByteArray("O") << QByteArray("S") << QByteArray("s");
    QTest::newRow("sub empty string") << doc << QByteArray("O") << QByteArray("E") << QByteArray();
    QTest::newRow("sub missing") << doc << QByteArray("O") << QByteArray("X") << QByteArray();
    // "A" holds the string "x", so there is no object to look into; the result is empty, not "x".
    QTest::newRow("sub of non-object parent") << doc << QByteArray("A") << QByteArray("B") << QByteArray();
    QTest::newRow("sub of missing parent") << doc << QByteArray("Q") << QByteArray("B") << QByteArray();
    QTest::newRow("non-latin1 value survives") << doc << QByteArray("O") << QByteArray("U")
                                               << QStringLiteral("地址").toUtf8();
    QTest::newRow("not json") << QStringLiteral("{broken") << QByteArray("A") << QByteArray() << QByteArray();
    QTest::newRow("empty text") << QString() << QByteArray("A") << QByteArray() << QByteArray();
    // The array is not searched for an object that has the key, although its only element does.
    QTest::newRow("top-level array") << QStringLiteral("[{\"A\":\"x\"}]") << QByteArray("A") << QByteArray()
                                     << QByteArray();
}

void TestConfigFile::getJsonValue() {
    QFETCH(QString, json);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, subKey);
    QFETCH(QByteArray, expected);
    // QByteArray's comparison treats null and empty as equal, so the rows do not settle which of
    // the two is returned.
    QCOMPARE(GetJsonValue(json, key, subKey), expected);
}

// Nothing here needs a window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
