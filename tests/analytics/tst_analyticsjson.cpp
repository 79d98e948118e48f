/*
 * Checks how JSON nodes are written, which strings they accept, and how they nest and merge, by
 * comparing exact bytes. A table pairs a function that fills a node with the JSON expected of it,
 * and the test data carry only the index of an entry. Refusals are judged by the message on
 * std::cerr and by what the node holds afterwards.
 */
#include "collectorclient.h"
#include "objectnode.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <locale>

using usage_analytics::PropertiesNode;
using usage_analytics::utils::isUtf8;
using usage_analytics::utils::ObjectNode;

namespace {
// A locale that writes a decimal comma and groups thousands, as many users' locales do.
struct CommaDecimal : std::numpunct<char> {
    // Under these rules a stream would write 1234.5 as "1.234,5", which is not a JSON number.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, a group size of three digits, not the digit "3".
    std::string do_grouping() const override { return "\3"; }
};

// One node to build and the exact text it must give; build receives an empty node.
struct JsonCase {
    const char *name;
    void (*build)(ObjectNode &);
    const char *json;
};

// Doubles are expected with six significant digits, so 1234567 becomes 1.23457e+06, while the
// integer cases keep every digit. Infinity has no JSON form and becomes null.
const JsonCase kJsonCases[] = {
    {"empty node", [](ObjectNode &) {}, "{}"},
    {"keys in byte order",
     [](ObjectNode &n) {
         // Put in an order that differs from the expected one: by byte value "$" comes first, then
         // "A", "_" and "b".
         n.PutInt("b", 1);
         n.PutInt("_a", 2);
         n.PutInt("A", 3);
         n.PutInt("$z", 4);
     },
     "{\"$z\":4,\"A\":3,\"_a\":2,\"b\":1}"},
    {"double 2.5", [](ObjectNode &n) { n.PutDouble("v", 2.5); }, "{\"v\":2.5}"},
    {"double 100", [](ObjectNode &n) { n.PutDouble("v", 100); }, "{\"v\":100}"},
    {"double 1234567", [](ObjectNode &n) { n.PutDouble("v", 1234567); }, "{\"v\":1.23457e+06}"},
    {"double 0.0001", [](ObjectNode &n) { n.PutDouble("v", 0.0001); }, "{\"v\":0.0001}"},
    {"double infinity", [](ObjectNode &n) { n.PutDouble("v", HUGE_VAL); }, "{\"v\":null}"},
    {"int negative", [](ObjectNode &n) { n.PutInt("v", -42); }, "{\"v\":-42}"},
    {"int64 large", [](ObjectNode &n) { n.PutInt64("v", 1700000000123LL); }, "{\"v\":1700000000123}"},
    {"bools",
     [](ObjectNode &n) {
         n.PutBool("f", false);
         n.PutBool("t", true);
     },
     "{\"f\":false,\"t\":true}"},
    {"quote backslash tab", [](ObjectNode &n) { n.PutString("v", "\"\\\t"); }, "{\"v\":\"\\\"\\\\\\t\"}"},
    {"line breaks escaped", [](ObjectNode &n) { n.PutString("v", "a\r\nb"); }, "{\"v\":\"a\\r\\nb\"}"},
    {"backspace and form feed escaped", [](ObjectNode &n) { n.PutStringUnchecked("v", "\b\f"); },
     "{\"v\":\"\\b\\f\"}"},
    {"slash and UTF-8 unchanged", [](ObjectNode &n) { n.PutString("v", "a/b 中文"); },
     "{\"v\":\"a/b 中文\"}"},
    {"empty list", [](ObjectNode &n) { n.PutList("v", {}); }, "{\"v\":[]}"},
    {"list",
     [](ObjectNode &n) {
         n.PutList("v", {"a", "b\"c"});
     },
     "{\"v\":[\"a\",\"b\\\"c\"]}"},
    {"date time in local time", [](ObjectNode &n) { n.PutDateTime("v", 86400 + 3661, 5); },
     "{\"v\":\"1970-01-02 01:01:01.005\"}"},
    {"nested object",
     [](ObjectNode &n) {
         ObjectNode inner;
         inner.PutString("k", "x");
         n.PutObject("o", inner);
         // Put after "o" but written before it, as nested objects are sorted by key like other
         // values.
         n.PutObject("e", ObjectNode());
     },
     "{\"e\":{},\"o\":{\"k\":\"x\"}}"},
    {"same key twice keeps the second",
     [](ObjectNode &n) {
         // The second put replaces the type as well as the value.
         n.PutInt("v", 1);
         n.PutString("v", "two");
     },
     "{\"v\":\"two\"}"},
};
} // namespace

class TestAnalyticsJson : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void writesJson_data();
    void writesJson();
    void numbersIgnoreTheUsersLocale();
    void utf8_data();
    void utf8();
    void putStringRefusesWithMessage_data();
    void putStringRefusesWithMessage();
    void nestedObjects();
    void mergeLetsTheOtherWin();
};

void TestAnalyticsJson::initTestCase() {
    // The date-time case needs UTC: 86400 + 3661 seconds after the epoch is 2 January 1970,
    // 01:01:01, and the 5 gives the milliseconds .005.
    qputenv("TZ", "UTC");
    // Makes the C library take up the changed TZ.
    tzset();
}

void TestAnalyticsJson::writesJson_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < sizeof kJsonCases / sizeof kJsonCases[0]; ++i)
        QTest::newRow(kJsonCases[i].name) << int(i);
}

void TestAnalyticsJson::writesJson() {
    QFETCH(int, index);
    ObjectNode node;
    kJsonCases[index].build(node);
    QCOMPARE(QByteArray::fromStdString(node.ToJson()), QByteArray(kJsonCases[index].json));
    // AppendJson must add to the string and keep what it already holds, here the "x".
    std::string appended = "x";
    node.AppendJson(appended);
    QCOMPARE(QByteArray::fromStdString(appended), QByteArray("x") + kJsonCases[index].json);
}

void TestAnalyticsJson::numbersIgnoreTheUsersLocale() {
    // The new locale owns the facet and deletes it, so there is no delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    ObjectNode node;
    node.PutDouble("d", 1234.5);
    node.PutInt64("i", 1234567);
    // Written while the comma locale is still the global one; later the test would prove nothing.
    const std::string json = node.ToJson();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the locale to later tests.
    std::locale::global(previous);
    QCOMPARE(QByteArray::fromStdString(json), QByteArray("{\"d\":1234.5,\"i\":1234567}"));
}

void TestAnalyticsJson::utf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    // Tab, LF and CR are the control characters that pass.
    QTest::newRow("printable ASCII, tab, LF, CR") << QByteArray("a ~\t\n\r") << true;
    QTest::newRow("euro sign E2 82 AC") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("emoji F0 9F 98 80") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("Chinese") << QByteArray("中文字符") << true;
    QTest::newRow("U+10FFFF F4 8F BF BF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    // The length is given because the array would otherwise end at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
    // Backspace and form feed are refused although JSON can escape them, which is why the table
    // above puts them in with PutStringUnchecked.
    QTest::newRow("backspace") << QByteArray("\b") << false;
    QTest::newRow("form feed") << QByteArray("\f") << false;
    QTest::newRow("DEL 7F") << QByteArray("\x7F") << false;
    // Two bytes that decode to 0, which one byte can hold; UTF-8 allows only the shortest form.
    QTest::newRow("overlong C0 80") << QByteArray("\xC0\x80") << false;
    QTest::newRow("overlong E0 80 80") << QByteArray("\xE0\x80\x80") << false;
    // Would decode to U+D800, the first surrogate, which is no character of its own.
    QTest::newRow("surrogate ED A0 80") << QByteArray("\xED\xA0\x80") << false;
    // Would decode to U+110000, one past the last code point; F4 8F BF BF above is the last.
    QTest::newRow("above U+10FFFF F4 90 80 80") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut off after C3") << QByteArray("ab\xC3") << false;
    // F0 announces four bytes and only three are there.
    QTest::newRow("cut off emoji") << QByteArray("\xF0\x9F\x98") << false;
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << false;
    // In UTF-8, E9 opens a three-byte sequence, and nothing follows it.
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xE9") << false;
}

void TestAnalyticsJson::utf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isUtf8(bytes.toStdString()), valid);
}

void TestAnalyticsJson::putStringRefusesWithMessage_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("message");
    // The longest value accepted; one byte more is refused, with the whole value quoted in the
    // message.
    QTest::newRow("8192 bytes") << QByteArray(8192, 'a') << true << QByteArray();
    QTest::newRow("8193 bytes") << QByteArray(8193, 'a') << false
                                << "String property 'k' is too long, value: " + QByteArray(8193, 'a') + "\n";
    // The hex escape ends before y, which is no hex digit, so the value is three bytes long.
    QTest::newRow("DEL") << QByteArray("x\x7Fy") << false
                         << QByteArray("String property 'k' is not valid UTF-8 string, value: x\x7Fy\n");
    QTest::newRow("form feed") << QByteArray("\f") << false
                               << QByteArray("String property 'k' is not valid UTF-8 string, value: \f\n");
}

void TestAnalyticsJson::putStringRefusesWithMessage() {
    QFETCH(QByteArray, value);
    QFETCH(bool, stored);
    QFETCH(QByteArray, message);
    ObjectNode node;
    // An earlier value shows whether a refused put leaves the old one in place.
    node.PutString("k", "before");
    std::string err;
    {
        // Lives only for this block, so std::cerr is its own again before the checks run.
        StreamCapture capture(std::cerr);
        node.PutString("k", value.toStdString());
        // Copied while the capture still exists, as its buffer goes with it.
        err = capture.text();
    }
    QCOMPARE(QByteArray::fromStdString(err), message);
    QCOMPARE(QByteArray::fromStdString(node.values.at("k").text), stored ? value : QByteArray("before"));

    // On a node without the key, a refused put must not leave an empty entry behind.
    ObjectNode fresh;
    // Keeps the repeated refusal message out of the test output.
    StreamCapture quiet(std::cerr);
    fresh.PutString("k", value.toStdString());
    QCOMPARE(fresh.values.count("k"), size_t(stored ? 1 : 0));
}

void TestAnalyticsJson::nestedObjects() {
    ObjectNode source;
    source.PutInt("a", 1);
    ObjectNode record;
    record.PutObject("o", source);
    source.PutInt("b", 2); // later changes to the source stay out of the copy
    QCOMPARE(QByteArray::fromStdString(record.ToJson()), QByteArray("{\"o\":{\"a\":1}}"));

    // A PropertiesNode takes no nested object: both puts below are dropped and only x is written.
    PropertiesNode properties;
    properties.PutInt("x", 1);
    properties.PutObject("o", source);
    ObjectNode &asNode = properties; // also through the base
    asNode.PutObject("p", source);
    QCOMPARE(QByteArray::fromStdString(properties.ToJson()), QByteArray("{\"x\":1}"));
}

void TestAnalyticsJson::mergeLetsTheOtherWin() {
    ObjectNode base;
    base.PutString("product_name", "TarnwickCAD");
    base.PutInt("keep", 1);
    ObjectNode other;
    other.PutString("product_name", "Other");
    other.PutBool("added", true);
    // A key in both nodes takes the other's value; "keep" and "added", each in one node only, both
    // survive.
    base.MergeFrom(other);
    QCOMPARE(QByteArray::fromStdString(base.ToJson()),
             QByteArray("{\"added\":true,\"keep\":1,\"product_name\":\"Other\"}"));
    // A cleared node can still be written and gives an empty object.
    base.Clear();
    QCOMPARE(QByteArray::fromStdString(base.ToJson()), QByteArray("{}"));
}

QTEST_GUILESS_MAIN(TestAnalyticsJson)
#include "tst_analyticsjson.moc"
