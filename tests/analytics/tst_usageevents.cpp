/*
 * Checks the program's own usage event calls from the call to the collector, and that what was not
 * delivered waits in the program folder's staging file. Some tests make the calls in this process,
 * with the server address set through a global that init points at the testbed. Others run a probe
 * program, since being killed and starting again need a process of their own; it gets the address
 * through its environment and shares the staging file. A start event leaves its "BuyTicket" record
 * staged, so a later flush delivers it.
 */
#include "collectorclient.h"
#include "testprogramdir.h"
#include "usageevents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Text that does not parse gives an empty object, whose fields read as empty strings or zeros, so
// a bad line shows up as a failed comparison later on.
QJsonObject parse(const QByteArray &line) {
    return QJsonDocument::fromJson(line).object();
}

QList<QJsonObject> parseAll(const QList<QByteArray> &lines) {
    QList<QJsonObject> out;
    for (const QByteArray &line : lines)
        out << parse(line);
    return out;
}

QList<QJsonObject> toObjects(const QJsonArray &array) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : array)
        out << v.toObject();
    return out;
}

QString eventOf(const QJsonObject &record) {
    return record.value("event").toString();
}
} // namespace

class TestUsageEvents : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void stagingFileFallsBackToTheDataFolder();
    void startEventWithoutUser();
    void eventsOfASignedInUser();
    void killDuringAPostLosesNothing();
    void runsWithTheCollectorDownThenUp();
    void slowCollectorHoldsTheFlushOnlyUntilItsDeadline();
    void corruptStagedLinesAreDroppedAndTheRestDelivered();

  private:
    // Runs the probe to its end; its exit code (-1 when it did not finish normally).
    int runProbe(const QStringList &args, const QString &url);
    QString stagingPath() const { return m_programDir->filePath(QStringLiteral("staging_file")); }
    QStringList stagingEvents() const;

    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<CollectorClient> m_collector;
    std::unique_ptr<TestProgramDir> m_programDir;
    // The distinct id expected on records sent without a user or before the sign-up. It is empty
    // when no network interface is up, and init then skips the tests that need it.
    QString m_mac;
};

void TestUsageEvents::initTestCase() {
    m_testbed.reset(new Testbed);
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_collector.reset(new CollectorClient(*m_testbed));
    m_mac = macAddressId();
}

// The function name is compared through a QByteArray because comparing two char pointers would
// compare addresses. A QSKIP here skips the test that was about to run.
void TestUsageEvents::init() {
    // Every test but the staging file's sends events, which need a distinct id.
    if (m_mac.isEmpty() && QTest::currentTestFunction() != QByteArray("stagingFileFallsBackToTheDataFolder"))
        QSKIP("no network interface is up: every event is dropped for want of a distinct id");
    QVERIFY(m_testbed->reset());
    m_programDir.reset(); // restore the variable before taking a new folder
    m_programDir.reset(new TestProgramDir);
    // Read by the calls made in this process; the probe gets its address from the environment
    // instead.
    g_analyticsServerUrl = m_collector->urlStd();
}

int TestUsageEvents::runProbe(const QStringList &args, const QString &url) {
    QProcess probe;
    // Starts from this process's environment, so the probe also takes over the variables that lead
    // it to the test's program folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_ANALYTICS_URL"), url);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(ANALYTICS_PROBE), args);
    // A probe that does not start, crashes or runs longer than 60 s gives -1. One that is still
    // running is killed when the QProcess is destroyed.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit)
        return -1;
    return probe.exitCode();
}

QStringList TestUsageEvents::stagingEvents() const {
    QStringList out;
    for (const QJsonObject &record : parseAll(readLines(stagingPath())))
        out << eventOf(record);
    return out;
}

void TestUsageEvents::stagingFileFallsBackToTheDataFolder() {
    QCOMPARE(QString::fromStdString(analyticsStagingPath()), stagingPath());
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // The folder does not exist, which forces the fallback. This variable is not put back here;
    // init replaces the program folder before the next test.
    qputenv("TARNWICK_PROGRAM_DIR", QFile::encodeName(m_programDir->filePath("no/such/folder")));
    const QString fallback = QString::fromStdString(analyticsStagingPath());
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the later tests with the temporary data folder.
    qputenv("XDG_DATA_HOME", previous);
    QCOMPARE(fallback, data.path() + QStringLiteral("/TarnwickCAD/staging_file"));
    // Asking for the path has also created the folder, so the staging file can be written there
    // straight away.
    QVERIFY(QFileInfo(data.path() + QStringLiteral("/TarnwickCAD")).isDir());
}

void TestUsageEvents::startEventWithoutUser() {
    trackStartEvent("", "tw_start", true, false);
    const QList<QJsonObject> delivered = toObjects(m_collector->records());
    QCOMPARE(delivered.size(), 1); // no sign-up without a user
    const QJsonObject start = delivered.first();
    QCOMPARE(eventOf(start), QStringLiteral("tw_start"));
    QCOMPARE(start["distinct_id"].toString(), m_mac);
    // The whole object is compared, so one property more or less fails the test. Types count as
    // well: is_start is a boolean while is_success is a number, and the key "desingerid" has to
    // stay spelled as it is sent.
    QCOMPARE(start["properties"].toObject(), QJsonObject({{"$lib", "cpp"},
                                                          {"$lib_version", "0.9"},
                                                          {"company_name", "Corvel"},
                                                          {"desingerid", ""},
                                                          {"is_start", true},
                                                          {"is_success", 0},
                                                          {"product_name", "TarnwickCAD"}}));
    // "BuyTicket" waits in the staging file, under the hardware address.
    const QList<QJsonObject> staged = parseAll(readLines(stagingPath()));
    QCOMPARE(staged.size(), 1);
    QCOMPARE(eventOf(staged.first()), QStringLiteral("BuyTicket"));
    QCOMPARE(staged.first()["distinct_id"].toString(), m_mac);
}

void TestUsageEvents::eventsOfASignedInUser() {
    // The first call posts its event and the sign-up and then leaves "BuyTicket" behind. The
    // second posts that record with its own two, so the two batches hold 2 + 3 = 5 records.
    trackUseTimeEvent("u-1", "tw_use_time", 42, "官方", "");
    trackStartEvent("u-1", "tw_start", true, true);
    // Taken as raw bytes because parsing would hide the order of the keys and the way the
    // non-ASCII channel is written.
    const QList<QByteArray> batches = m_collector->rawBatches();
    QCOMPARE(batches.size(), 2);
    // The use-time record exactly as posted (apart from its id and time).
    QVERIFY2(
        batches[0].contains("\"properties\":{\"$is_login_id\":true,\"$lib\":\"cpp\",\"$lib_version\":\"0.9\","
                            "\"channel\":\"官方\",\"company_name\":\"Corvel\",\"desingerid\":\"u-1\","
                            "\"event_duration\":42,\"product_name\":\"TarnwickCAD\"}"),
        batches[0].constData());
    const QList<QJsonObject> delivered = toObjects(m_collector->records());
    QStringList events;
    for (const QJsonObject &record : delivered)
        events << eventOf(record);
    // The second call's flush also carries the first call's "BuyTicket".
    QCOMPARE(events, QStringList({"tw_use_time", "$SignUp", "BuyTicket", "tw_start", "$SignUp"}));
    // The use-time event goes out under the hardware address because the sign-up comes after it.
    // The sign-up ties that address to "u-1", and the records after it carry the user's id.
    QCOMPARE(delivered[0]["distinct_id"].toString(), m_mac);
    QCOMPARE(delivered[1]["original_id"].toString(), m_mac);
    QCOMPARE(delivered[1]["distinct_id"].toString(), QStringLiteral("u-1"));
    QCOMPARE(delivered[2]["distinct_id"].toString(), QStringLiteral("u-1"));
    QCOMPARE(delivered[3]["properties"].toObject()["is_success"].toInt(), 1);
    QVERIFY(!delivered[0]["properties"].toObject().contains("username"));
    QCOMPARE(stagingEvents(), QStringList{"BuyTicket"});
}

void TestUsageEvents::killDuringAPostLosesNothing() {
    QList<QByteArray> seeded;
    for (int i = 0; i < 40; ++i)
        seeded << seedRecord(i);
    QVERIFY(writeLines(stagingPath(), seeded));
    // A delay of 30 s is far longer than the test needs to notice the request, so the kill lands
    // while the post is still unanswered.
    QVERIFY(m_collector->behave({{"mode", "hang"}, {"seconds", 30}}, 1));

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_ANALYTICS_URL"), m_collector->url());
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(ANALYTICS_PROBE), {"track", "5"});
    QVERIFY(probe.waitForStarted(10000));
    // Kill it once the collector holds its first batch.
    bool posting = false;
    // Looks up to 100 times, 100 ms apart, so for about 10 s. It asks for requests because the
    // batch being held has not been answered yet.
    for (int i = 0; i < 100 && !posting; ++i) {
        posting = !m_testbed->requests().isEmpty();
        if (!posting)
            QTest::qWait(100);
    }
    QVERIFY(posting);
    // The signal cannot be caught, so the probe gets no chance to save anything on its way out.
    // What the file holds now was written before the post began.
    probe.kill(); // SIGKILL
    QVERIFY(probe.waitForFinished(5000));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

    const QList<QByteArray> lines = readLines(stagingPath());
    // The 40 seeded lines and the 5 new records, with the batch in flight among them: a batch may
    // leave the file only after it has been delivered.
    QCOMPARE(lines.size(), 45);
    QCOMPARE(lines.mid(0, 40), seeded);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject record = parse(lines[40 + i]);
        QCOMPARE(eventOf(record), QStringLiteral("probe"));
        QCOMPARE(record["properties"].toObject()["seq"].toInt(), i);
    }
    QCOMPARE(QDir(m_programDir->path()).entryList({"staging_file*"}, QDir::Files),
             QStringList{"staging_file"});

    // The next life delivers all of them (the interrupted batch may arrive twice: at least once).
    QVERIFY(m_testbed->reset());
    // Tracks nothing new, so the 45 records come from the staging file alone. The reset before it
    // dropped the interrupted post from the count.
    QCOMPARE(runProbe({"track", "0"}, m_collector->url()), 0);
    QCOMPARE(m_collector->records().size(), 45);
    QCOMPARE(readLines(stagingPath()), QList<QByteArray>());
}

void TestUsageEvents::runsWithTheCollectorDownThenUp() {
    QList<QByteArray> seeded;
    // Each run adds 6 records. The first brings the 197 to 203, of which the newest 200 are kept;
    // the second makes it 206 and again 200 remain. Nine seeds are gone by then, which leaves 188
    // ahead of the 12 run records and explains the offset used below.
    for (int i = 0; i < 197; ++i)
        seeded << seedRecord(i);
    QVERIFY(writeLines(stagingPath(), seeded));
    // Nothing listens on this port, so posts fail and both runs can only stage their records.
    const QString down = QStringLiteral("http://127.0.0.1:%1/sa?project=production").arg(closedPort());

    QCOMPARE(runProbe({"run", "u-1", "first", "5"}, down), 0);
    QCOMPARE(readLines(stagingPath()).size(), 200);
    QCOMPARE(runProbe({"run", "u-1", "second", "6"}, down), 0);
    const QList<QByteArray> staged = readLines(stagingPath());
    QCOMPARE(staged.size(), 200);
    // The newest records are kept: the second run's, after the first run's.
    QCOMPARE(stagingEvents().mid(188),
             QStringList({"tw_use_time", "$SignUp", "BuyTicket", "tw_start", "$SignUp", "BuyTicket",
                          "tw_use_time", "$SignUp", "BuyTicket", "tw_start", "$SignUp", "BuyTicket"}));
    // Index 194 is 188 + 6, the second run's first record.
    QCOMPARE(parse(staged[194])["properties"].toObject()["channel"].toString(), QStringLiteral("second"));

    QCOMPARE(runProbe({"run", "u-1", "third", "7"}, m_collector->url()), 0);
    const QList<QJsonObject> delivered = toObjects(m_collector->records());
    // The use-time call queues two records before it reads the full staging file, so the two
    // oldest staged records make way; the rest go first, in order, then the new ones.
    QCOMPARE(delivered.size(), 198 + 5);
    // Two new records plus 198 staged ones fill the queue of 200, so the staged lines at 0 and 1
    // are the ones missing.
    QCOMPARE(delivered.mid(0, 198), parseAll(staged.mid(2)));
    QStringList fresh;
    for (const QJsonObject &record : delivered.mid(198))
        fresh << eventOf(record);
    QCOMPARE(fresh, QStringList({"tw_use_time", "$SignUp", "BuyTicket", "tw_start", "$SignUp"}));
    QCOMPARE(delivered[198]["properties"].toObject()["channel"].toString(), QStringLiteral("third"));
    QCOMPARE(stagingEvents(), QStringList{"BuyTicket"});
}

// 150 staged records make five batches; the collector answers each after 2.5 s, inside a batch's
// own time-out. The whole call still ends at its one deadline, and nothing undelivered is lost.
void TestUsageEvents::slowCollectorHoldsTheFlushOnlyUntilItsDeadline() {
    QList<QByteArray> seeded;
    for (int i = 0; i < 150; ++i)
        seeded << seedRecord(i);
    QVERIFY(writeLines(stagingPath(), seeded));
    // No count is given, so the delay applies to each post and not just to the first. Sent to the
    // end, five batches would take 5 * 2.5 = 12.5 s.
    QVERIFY(m_collector->behave({{"mode", "hang"}, {"seconds", 2.5}}));

    QElapsedTimer clock;
    clock.start();
    trackStartEvent("", "tw_start", true, true);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    // A set, because a batch cut off by the deadline can have reached the collector and still be
    // in the file. Each seed has to be in at least one of the two places.
    QSet<int> seen;
    // The default of -1 keeps records without a seed, such as the start event, from passing as
    // seed 0.
    for (const QJsonValue &record : m_collector->records())
        seen << record.toObject()["seed"].toInt(-1);
    for (const QByteArray &line : readLines(stagingPath()))
        seen << parse(line)["seed"].toInt(-1);
    for (int i = 0; i < 150; ++i)
        QVERIFY2(seen.contains(i), qPrintable(QString::number(i)));
}

// Lines that are no JSON object would make the collector refuse every batch they travel in.
void TestUsageEvents::corruptStagedLinesAreDroppedAndTheRestDelivered() {
    // Good and bad lines alternate, so a bad one must not end the reading. The bad ones all begin
    // and end with braces and fail only when parsed.
    const QList<QByteArray> lines{seedRecord(1),        "{broken}",      seedRecord(2),
                                  "{\"a\":1}{\"b\":2}", "{\"open\":\"}", seedRecord(3)};
    QVERIFY(writeLines(stagingPath(), lines));
    trackStartEvent("", "tw_start", true, true);
    QCOMPARE(m_collector->errors().size(), 0);
    QList<QJsonObject> delivered = toObjects(m_collector->records());
    // The three good seeds and the start event. "BuyTicket" is the only line in the file
    // afterwards, so the bad lines were removed and not merely passed over.
    QCOMPARE(delivered.size(), 4);
    QCOMPARE(delivered[0]["seed"].toInt(), 1);
    QCOMPARE(delivered[1]["seed"].toInt(), 2);
    QCOMPARE(delivered[2]["seed"].toInt(), 3);
    QCOMPARE(eventOf(delivered[3]), QStringLiteral("tw_start"));
    QCOMPARE(stagingEvents(), QStringList{"BuyTicket"});
}

// Runs with a QCoreApplication, so no display is needed, while the event loop that QTest::qWait
// uses is still there.
QTEST_GUILESS_MAIN(TestUsageEvents)
#include "tst_usageevents.moc"
