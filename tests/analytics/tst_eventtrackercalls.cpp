/*
 * Runs a table of short tracker call sequences and checks each against what the testbed collector
 * was sent. For each row, init empties the collector and starts the tracker on a fresh staging
 * folder, the row's calls run, a closing Flush sends what is still queued, and cleanup shuts the
 * tracker down. The tracker is reached through static calls, so its state outlives a row unless
 * Init and Shutdown bracket it. The calls and their expected results sit in separate arrays that
 * are matched by position.
 */
#include "collectorclient.h"
#include "eventtracker.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using usage_analytics::EventTracker;
using usage_analytics::PropertiesNode;

// The client's calls that move or change the queue, and the record kinds the program does not
// send itself, each checked by what reaches the testbed collector: its batches in order, and
// the last record's properties.
class TestEventTrackerCalls : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whatEachCallSends_data();
    void whatEachCallSends();

  private:
    // Every batch the collector was sent, as its records' "type:event:distinct id" joined by
    // " ", a batch it refused led by its status.
    QStringList batches() const;

    // Declared before the client that is built from it, so it is destroyed after that client.
    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<CollectorClient> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// One row of the table. The answer is text so that calls returning a bool and calls returning
// nothing can share one column, and the collector is passed in so that a row can make it refuse a
// post.
struct Calls {
    const char *name;
    // Runs the calls and returns what they answered ("" when they answer nothing).
    std::function<QString(const CollectorClient &)> run;
};

QString answer(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void trackAll(std::initializer_list<const char *> events) {
    for (const char *event : events)
        EventTracker::Track(event);
}

// The position here picks the entry in sent, properties and answered in whatEachCallSends_data. A
// row added or moved here needs the same change in all three, since the loop there runs to the
// size of this array and would read past a shorter one.
const Calls kCalls[] = {
    {"FlushBatch posts the oldest records, the rest wait",
     [](const CollectorClient &) {
         trackAll({"a", "b", "c"});
         // Takes "a" and "b" only. "c" stays queued until the closing Flush, which is why two
         // batches are expected.
         return answer(EventTracker::FlushBatch(2, false));
     }},
    {"FlushBatch of more than are queued posts what there is",
     [](const CollectorClient &) {
         trackAll({"a"});
         return answer(EventTracker::FlushBatch(30, false));
     }},
    {"FlushBatch refused keeps its records for the next post",
     [](const CollectorClient &collector) {
         trackAll({"a", "b"});
         // The refusal covers one post only, so the closing Flush is accepted and can show where
         // the refused record went.
         collector.behave(QJsonObject{{"mode", "status"}, {"status", 500}}, 1);
         return answer(EventTracker::FlushBatch(1, false));
     }},
    {"FlushBatch refused drops its records when asked",
     [](const CollectorClient &collector) {
         trackAll({"a", "b"});
         collector.behave(QJsonObject{{"mode", "status"}, {"status", 500}}, 1);
         // With true the refused "a" is gone and the closing post holds "b" alone; with false, in
         // the row above, it holds "a" and then "b".
         return answer(EventTracker::FlushBatch(1, true));
     }},
    {"ClearQueue forgets every queued record",
     [](const CollectorClient &) {
         trackAll({"a", "b"});
         EventTracker::ClearQueue();
         // Tracked after the clearing so that the closing Flush has something to deliver, as the
         // test requires at least one delivered record.
         trackAll({"c"});
         return QString();
     }},
    {"SetDistinctId names the records that follow",
     [](const CollectorClient &) {
         trackAll({"a"});
         // "a" is already queued and keeps "machine-1"; only "b" goes out as "user-7", with
         // $is_login_id set to true.
         EventTracker::SetDistinctId("user-7", true);
         trackAll({"b"});
         return QString();
     }},
    {"TrackInstallation is a track record with an install source",
     [](const CollectorClient &) {
         PropertiesNode properties;
         properties.PutString("channel", "site");
         EventTracker::TrackInstallation("AppInstall", properties);
         return QString();
     }},
    {"ProfileSetOnce is a profile record without an event",
     [](const CollectorClient &) {
         EventTracker::ProfileSetOnce("first_drawing", std::string("plan.dxf"));
         // Queued last because only the last record's properties are compared, here as "seats=3".
         EventTracker::ProfileSetOnce("seats", 3);
         return QString();
     }},
};
} // namespace

void TestEventTrackerCalls::initTestCase() {
    m_testbed = std::make_unique<Testbed>();
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_collector = std::make_unique<CollectorClient>(*m_testbed);
}

void TestEventTrackerCalls::init() {
    QVERIFY(m_testbed->reset());
    // A new folder keeps one row's staging file from being read by the next. The old folder is
    // removed here, after cleanup has shut the tracker down.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(EventTracker::Init(m_dir->filePath(QStringLiteral("staging_file")).toStdString(),
                               m_collector->urlStd(), "machine-1", false, 200));
}

void TestEventTrackerCalls::cleanup() {
    EventTracker::Shutdown();
}

// Each batch holds its posted body in base64, which decodes to a JSON array of records. A missing
// field reads as an empty string, so a profile record becomes "profile_set_once::machine-1"; this
// text cannot tell a missing event from an empty one, and whatEachCallSends checks that itself.
QStringList TestEventTrackerCalls::batches() const {
    QStringList out;
    for (const QJsonValue &batch : m_collector->state().value(QStringLiteral("batches")).toArray()) {
        const QByteArray raw = QByteArray::fromBase64(batch[QStringLiteral("raw")].toString().toLatin1());
        QStringList records;
        for (const QJsonValue &record : QJsonDocument::fromJson(raw).array())
            records << record[QStringLiteral("type")].toString() + QLatin1Char(':') +
                           record[QStringLiteral("event")].toString() + QLatin1Char(':') +
                           record[QStringLiteral("distinct_id")].toString();
        const int status = batch[QStringLiteral("status")].toInt();
        out << (status == 200 ? QString() : QString::number(status) + QLatin1Char(' ')) + records.join(' ');
    }
    return out;
}

void TestEventTrackerCalls::whatEachCallSends_data() {
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<QStringList>("sent"); // the batches, the closing Flush's last
    QTest::addColumn<QString>("properties"); // of the last record delivered: "key=JSON value" pairs
    const QStringList sent[] = {
        {"track:a:machine-1 track:b:machine-1", "track:c:machine-1"},
        {"track:a:machine-1"},
        {"500 track:a:machine-1", "track:a:machine-1 track:b:machine-1"},
        {"500 track:a:machine-1", "track:b:machine-1"},
        {"track:c:machine-1"},
        {"track:a:machine-1 track:b:user-7"},
        {"track:AppInstall:machine-1"},
        {"profile_set_once::machine-1 profile_set_once::machine-1"},
    };
    // Pairs are separated by spaces, so a value written here must not contain one. Properties that
    // are not named here are not checked.
    const char *properties[] = {"", "", "", "", "", "$is_login_id=true", "$ios_install_source=\"\" channel=\"site\"",
                                "seats=3"};
    const char *answered[] = {"true", "true", "false", "false", "", "", "", ""};
    for (int i = 0; i < int(std::size(kCalls)); ++i)
        QTest::newRow(kCalls[i].name) << i << QString::fromLatin1(answered[i]) << sent[i]
                                      << QString::fromLatin1(properties[i]);
}

void TestEventTrackerCalls::whatEachCallSends() {
    QFETCH(int, calls);
    QFETCH(QString, answered);
    QFETCH(QStringList, sent);
    QFETCH(QString, properties);
    // The calls must run before the closing Flush, whose batch is the last one in the expected
    // list.
    QCOMPARE(kCalls[calls].run(*m_collector), answered);
    // What is still queued goes out in one closing post.
    QVERIFY(EventTracker::Flush());
    QCOMPARE(batches(), sent);

    const QJsonArray delivered = m_collector->records();
    QVERIFY(!delivered.isEmpty());
    const QJsonObject last = delivered.last().toObject();
    const QJsonObject lastProperties = last.value(QStringLiteral("properties")).toObject();
    // The pair is cut at its first "=", so a value may itself contain that sign.
    for (const QString &pair : properties.split(' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section('=', 0, 0);
        const QString value = pair.section('=', 1);
        QVERIFY2(lastProperties.contains(key), qPrintable(key));
        // A JSON document holds an array or an object at its top, so the value is wrapped in an
        // array and the brackets are cut off again: 3 becomes "[3]" and then "3". Strings keep
        // their quotes, which tells the text "3" from the number.
        const QByteArray json = QJsonDocument(QJsonArray{lastProperties.value(key)}).toJson(QJsonDocument::Compact);
        QCOMPARE(QString::fromUtf8(json.mid(1, json.size() - 2)), value);
    }
    // A profile record carries no event name.
    if (last.value(QStringLiteral("type")).toString().startsWith(QLatin1String("profile")))
        QVERIFY(!last.contains(QStringLiteral("event")));
}

QTEST_MAIN(TestEventTrackerCalls)
#include "tst_eventtrackercalls.moc"
