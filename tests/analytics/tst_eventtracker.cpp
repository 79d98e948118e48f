/*
 * Checks which records the event tracker produces and which input it refuses. A test starts the
 * client on a staging file in a fresh directory, makes calls through the static EventTracker
 * interface, shuts it down, and examines the lines left in the file. Refusals are seen twice: as
 * exact text on std::cerr and as records missing from the file. The client is shared by the whole
 * process, so it has to be shut down between tests for the next Init to take effect.
 */
#include "collectorclient.h"
#include "eventtracker.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using usage_analytics::EventTracker;
using usage_analytics::makeTrackId;
using usage_analytics::PropertiesNode;

// The client's records, read back from its staging file after a shutdown (nothing is posted:
// the collector address is a closed port and no test flushes).
class TestEventTracker : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void initRefusesBadDistinctIds_data();
    void initRefusesBadDistinctIds();
    void secondInitChangesNothing();
    void eventNames_data();
    void eventNames();
    void propertyChecks_data();
    void propertyChecks();
    void eventRecordLayout();
    void timeAndProjectSteerTheRecord();
    void callerPropertiesOverrideCommonOnesInThatRecordOnly();
    void signUpLinksIdsAndLogsIn();
    void profileAndItemRecords();
    void trackIdStaysInRange();

  private:
    // The helpers stay outside the private slots section, because Qt Test would try to run them as
    // tests there.
    bool start(const std::string &distinctId = "machine-1", bool isLoginId = false, int capacity = 200);
    QList<QJsonObject> shutdownAndRead();
    QString stagingPath() const { return m_dir->filePath(QStringLiteral("staging_file")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Returns what Init returns, so tests of refused ids can check it. The defaults describe a client
// that is not logged in and has ample room for records.
bool TestEventTracker::start(const std::string &distinctId, bool isLoginId, int capacity) {
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/sa";
    return EventTracker::Init(stagingPath().toStdString(), url, distinctId, isLoginId, capacity);
}

// Shutdown has to come first, because the records are read from the file it leaves behind. A line
// that is not a valid JSON object still counts as a record but arrives empty, so the checks on its
// values fail.
QList<QJsonObject> TestEventTracker::shutdownAndRead() {
    EventTracker::Shutdown();
    QList<QJsonObject> out;
    for (const QByteArray &line : readLines(stagingPath()))
        out << QJsonDocument::fromJson(line).object();
    return out;
}

void TestEventTracker::init() {
    // The previous directory is deleted with its staging file when the pointer is replaced, so no
    // record can leak into the next test or row.
    m_dir.reset(new QTemporaryDir);
}

// Runs even when a check has returned early from a test. Without it, that test's client would
// survive and the next start would change nothing. After shutdownAndRead this is a second
// Shutdown, which has to be harmless.
void TestEventTracker::cleanup() {
    EventTracker::Shutdown();
}

// The limit is counted in bytes: 255 is the longest accepted id and 256 the shortest refused for
// its length.
void TestEventTracker::initRefusesBadDistinctIds_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("The Distinct ID is empty.\n");
    QTest::newRow("255 bytes") << QByteArray(255, 'i') << true << QByteArray();
    QTest::newRow("256 bytes") << QByteArray(256, 'i') << false
                               << QByteArray("The Distinct ID is too long, max length is 255.\n");
}

void TestEventTracker::initRefusesBadDistinctIds() {
    QFETCH(QByteArray, id);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, message);
    StreamCapture err(std::cerr);
    QCOMPARE(start(id.toStdString()), accepted);
    QCOMPARE(QByteArray::fromStdString(err.text()), message);
    // Without a client every operation is a harmless no-op.
    EventTracker::SetConsoleLog(true);
    EventTracker::Track("tw_start");
    // Flush is tried only without a client, since with one it would attempt to post to the closed
    // port.
    if (!accepted)
        QVERIFY(!EventTracker::Flush());
    QCOMPARE(EventTracker::GetCookie(false), std::string());
    const QList<QJsonObject> records = shutdownAndRead();
    // The one record is the tw_start event tracked above. After a refused Init that call must
    // leave neither a record nor a staging file.
    QCOMPARE(records.size(), accepted ? 1 : 0);
    QCOMPARE(QFile::exists(stagingPath()), accepted);
}

// The second Init reports success, yet its path, id, login flag and capacity must all be ignored
// in favour of the first ones.
void TestEventTracker::secondInitChangesNothing() {
    QVERIFY(start("first", false, 2));
    QVERIFY(EventTracker::Init("/nonexistent/elsewhere", "http://127.0.0.1:1/", "second", true, 200));
    // With a capacity of 2, the third event pushes out the oldest: e0 is dropped, and e1 and e2
    // remain in that order.
    for (int i = 0; i < 3; ++i)
        EventTracker::Track("e" + std::to_string(i));
    const QList<QJsonObject> records = shutdownAndRead();
    QCOMPARE(records.size(), 2); // the first capacity holds
    QCOMPARE(records[0].value("event").toString(), QStringLiteral("e1"));
    QCOMPARE(records[1].value("distinct_id").toString(), QStringLiteral("first"));
    // The first Init passed false for the login flag and the second passed true, so the missing
    // key shows that the first still holds.
    QVERIFY(!records[1].value("properties").toObject().contains("$is_login_id"));
}

// Length is judged before spelling, so an empty name gets the length message. These messages end
// without a newline, unlike those for the distinct id, and the comparison is exact.
void TestEventTracker::eventNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("message");
    const QByteArray tooLong = "The Event Name is empty or too long, max length is 100";
    const QByteArray invalid = "The Event Name need to be a valid variable name.";
    QTest::newRow("100 bytes") << QByteArray(100, 'e') << QByteArray();
    QTest::newRow("101 bytes") << QByteArray(101, 'e') << tooLong;
    QTest::newRow("empty") << QByteArray() << tooLong;
    QTest::newRow("leading digit") << QByteArray("1start") << invalid;
    QTest::newRow("hyphen") << QByteArray("tw-start") << invalid;
    QTest::newRow("blank") << QByteArray("tw start") << invalid;
    QTest::newRow("non-ASCII") << QByteArray("启动") << invalid;
    // A dollar sign or an underscore may lead a name, while a digit may come only later, as in the
    // next row.
    QTest::newRow("leading dollar") << QByteArray("$AppStart") << QByteArray();
    QTest::newRow("leading underscore") << QByteArray("_start9") << QByteArray();
}

void TestEventTracker::eventNames() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, message);
    QVERIFY(start());
    StreamCapture err(std::cerr);
    EventTracker::Track(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(err.text()), message);
    // An empty message stands for an accepted name and so for one record. A refused name must
    // leave none.
    QCOMPARE(shutdownAndRead().size(), message.isEmpty() ? 1 : 0);
}

void TestEventTracker::propertyChecks_data() {
    // The number selects a case of the switch in propertyChecks, so the two must be kept in step.
    // A number without a case would add no bad property, and the records would then be accepted.
    QTest::addColumn<int>("variant");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("key with a blank")
        << 0 << QByteArray("The Property Key need to be a valid variable name.");
    QTest::newRow("$time as text") << 1 << QByteArray("The property '$time' should be DateTime type.");
    QTest::newRow("$project as number") << 2 << QByteArray("The property '$project' should be String type.");
    QTest::newRow("key of 101 bytes")
        << 3 << QByteArray("The Property Key is empty or too long, max length is 100");
}

void TestEventTracker::propertyChecks() {
    QFETCH(int, variant);
    QFETCH(QByteArray, message);
    PropertiesNode properties;
    // A valid property goes along with each bad one, to show that the tracker does not just drop
    // the bad key and keep the rest.
    properties.PutString("good", "v");
    switch (variant) {
    case 0:
        properties.PutString("bad key", "v");
        break;
    case 1:
        properties.PutString("$time", "2024-01-01");
        break;
    case 2:
        properties.PutInt("$project", 7);
        break;
    case 3:
        properties.PutInt(std::string(101, 'k'), 1);
        break;
    }
    QVERIFY(start());
    StreamCapture err(std::cerr);
    EventTracker::Track("tw_start", properties);
    EventTracker::ProfileSet(properties);
    // Track and ProfileSet must apply the same checks, and each reports the problem once, so the
    // text appears twice in a row.
    QCOMPARE(QByteArray::fromStdString(err.text()), message + message);
    QCOMPARE(shutdownAndRead().size(), 0); // the whole record is refused
}

// Matches the raw line instead of parsed JSON, because a QJsonObject would hide the key order and
// any blanks.
void TestEventTracker::eventRecordLayout() {
    QVERIFY(start("02:fc:00:00:00:01", true));
    PropertiesNode common;
    common.PutString("product_name", "TarnwickCAD");
    common.PutString("company_name", "Corvel");
    EventTracker::SetCommonProperties(common);
    PropertiesNode properties;
    properties.PutString("desingerid", "u1");
    // is_success is put before is_start but expected after it, since "t" sorts before "u". The
    // order of the calls must not show in the record.
    properties.PutInt("is_success", 1);
    properties.PutBool("is_start", true);
    EventTracker::Track("tw_start", properties);
    EventTracker::Shutdown();
    const QList<QByteArray> lines = readLines(stagingPath());
    QCOMPARE(lines.size(), 1);
    // Keys come out in byte order, with no blank outside string values.
    const QRegularExpression shape(QStringLiteral(
        "^\\{\"_track_id\":\\d+,\"distinct_id\":\"02:fc:00:00:00:01\",\"event\":\"tw_start\","
        "\"lib\":\\{\"\\$lib\":\"cpp\",\"\\$lib_method\":\"code\",\"\\$lib_version\":\"0.9\"\\},"
        "\"properties\":\\{\"\\$is_login_id\":true,\"\\$lib\":\"cpp\",\"\\$lib_version\":\"0.9\","
        "\"company_name\":\"Corvel\",\"desingerid\":\"u1\",\"is_start\":true,\"is_success\":1,"
        "\"product_name\":\"TarnwickCAD\"\\},\"time\":(\\d+),\"type\":\"track\"\\}$"));
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(lines.first()));
    QVERIFY2(match.hasMatch(), lines.first().constData());
    // The time is in milliseconds, so the record may differ from the present by less than one
    // minute.
    QVERIFY(qAbs(match.captured(1).toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
}

// The keys $time and $project are instructions to the tracker. Their values move up to the record
// itself and must vanish from its properties, while ordinary keys such as n stay there.
void TestEventTracker::timeAndProjectSteerTheRecord() {
    QVERIFY(start());
    PropertiesNode properties;
    // Takes seconds and milliseconds separately: 1700000000 * 1000 + 250 gives the 1700000000250
    // expected below.
    properties.PutDateTime("$time", 1700000000, 250);
    properties.PutString("$project", "drafting");
    properties.PutInt("n", 1);
    EventTracker::Track("timed", properties);
    PropertiesNode emptyProject;
    emptyProject.PutString("$project", "");
    EventTracker::Track("untimed", emptyProject);
    const QList<QJsonObject> records = shutdownAndRead();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value("time").toVariant().toLongLong(), 1700000000250LL);
    QCOMPARE(records[0].value("project").toString(), QStringLiteral("drafting"));
    const QJsonObject properties0 = records[0].value("properties").toObject();
    QVERIFY(!properties0.contains("$time") && !properties0.contains("$project"));
    QCOMPARE(properties0.value("n").toInt(), 1);
    QVERIFY(!records[1].contains("project"));
}

void TestEventTracker::callerPropertiesOverrideCommonOnesInThatRecordOnly() {
    QVERIFY(start());
    PropertiesNode common;
    common.PutString("product_name", "TarnwickCAD");
    EventTracker::SetCommonProperties(common);
    PropertiesNode own;
    own.PutString("product_name", "Viewer");
    EventTracker::Track("first", own);
    // Must show the common value again. If the merge wrote the caller's value back into the common
    // set, this record would say Viewer.
    EventTracker::Track("second");
    EventTracker::ClearCommonProperties();
    EventTracker::Track("third");
    const QList<QJsonObject> records = shutdownAndRead();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0]["properties"].toObject()["product_name"].toString(), QStringLiteral("Viewer"));
    QCOMPARE(records[1]["properties"].toObject()["product_name"].toString(), QStringLiteral("TarnwickCAD"));
    // Compares the whole object, so any common property that survived the clearing would fail
    // here, not just product_name.
    QCOMPARE(records[2]["properties"].toObject(), QJsonObject({{"$lib", "cpp"}, {"$lib_version", "0.9"}}));
}

// SignUp ties the new id to the one in use until then and makes the new id current. The three
// records show the state before, between and after the two calls.
void TestEventTracker::signUpLinksIdsAndLogsIn() {
    QVERIFY(start("machine-1", false));
    EventTracker::SignUp("user-7");
    EventTracker::Track("after");
    EventTracker::SignUp("user-8"); // already logged in now
    const QList<QJsonObject> records = shutdownAndRead();
    QCOMPARE(records.size(), 3);
    const QJsonObject signUp = records[0];
    QCOMPARE(signUp["type"].toString(), QStringLiteral("track_signup"));
    QCOMPARE(signUp["event"].toString(), QStringLiteral("$SignUp"));
    QCOMPARE(signUp["distinct_id"].toString(), QStringLiteral("user-7"));
    QCOMPARE(signUp["original_id"].toString(), QStringLiteral("machine-1"));
    // The login flag is missing because the client was not yet logged in when this record was
    // made. It appears from the next record on.
    QCOMPARE(signUp["properties"].toObject(), QJsonObject({{"$lib", "cpp"}, {"$lib_version", "0.9"}}));
    QCOMPARE(records[1]["distinct_id"].toString(), QStringLiteral("user-7"));
    QCOMPARE(records[1]["properties"].toObject()["$is_login_id"], QJsonValue(true));
    // The second SignUp starts from the id set by the first, so the link runs from user-7 to
    // user-8 and not back to machine-1.
    QCOMPARE(records[2]["original_id"].toString(), QStringLiteral("user-7"));
    QCOMPARE(records[2]["properties"].toObject()["$is_login_id"], QJsonValue(true));
}

void TestEventTracker::profileAndItemRecords() {
    // Starts as logged in, so that the login flag is expected in the profile properties.
    QVERIFY(start("machine-1", true));
    EventTracker::ProfileSet("plan", "pro");
    EventTracker::ProfileIncrement("opens", 2);
    EventTracker::ProfileAppend("tags", {"a", "b"});
    PropertiesNode item;
    item.PutString("colour", "red");
    EventTracker::ItemSet("drawing", "d-1", item);
    EventTracker::ItemDelete("drawing", "d-2");
    {
        StreamCapture err(std::cerr);
        // Both calls fail a check, and neither may add to the five records counted below. Their
        // messages follow each other directly because only the second ends in a newline.
        EventTracker::ItemDelete("bad type", "d-3");
        EventTracker::ItemDelete("drawing", "");
        QCOMPARE(err.text(),
                 std::string("The Item Type need to be a valid variable name.The Item Id is empty.\n"));
    }
    const QList<QJsonObject> records = shutdownAndRead();
    QCOMPARE(records.size(), 5);
    QCOMPARE(records[0]["type"].toString(), QStringLiteral("profile_set"));
    QVERIFY(!records[0].contains("event"));
    // The exact comparison also shows that a profile record has no $lib entries in its properties,
    // unlike an event.
    QCOMPARE(records[0]["properties"].toObject(), QJsonObject({{"$is_login_id", true}, {"plan", "pro"}}));
    QCOMPARE(records[1]["properties"].toObject()["opens"].toInt(), 2);
    QCOMPARE(records[2]["properties"].toObject()["tags"].toArray(), QJsonArray({"a", "b"}));
    QCOMPARE(records[3]["type"].toString(), QStringLiteral("item_set"));
    QCOMPARE(records[3]["item_type"].toString(), QStringLiteral("drawing"));
    QCOMPARE(records[3]["item_id"].toString(), QStringLiteral("d-1"));
    QCOMPARE(records[3]["properties"].toObject(), QJsonObject({{"colour", "red"}}));
    // An item record is identified by its type and id, so it carries no track id and no user.
    QVERIFY(!records[3].contains("_track_id") && !records[3].contains("distinct_id"));
    QCOMPARE(records[4]["type"].toString(), QStringLiteral("item_delete"));
    QVERIFY(!records[4].contains("properties"));
}

void TestEventTracker::trackIdStaysInRange() {
    // Fixes the sequence of std::rand, so ids that depend on it repeat from run to run.
    std::srand(1);
    // Sampling can reveal a value out of range but cannot prove that none exists. The loop stops
    // at the first one found.
    for (int i = 0; i < 20000; ++i) {
        const int64_t id = makeTrackId();
        QVERIFY(id >= 0 && id <= 989989999);
    }
}

// The .moc file included below has to stay, because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestEventTracker)
#include "tst_eventtracker.moc"
