/*
 * Exercises the record queue directly and compares the three places a record can be: the queue in
 * memory, the lines of the staging file and the bodies posted to the collector. Each test gets an
 * emptied collector and a new folder, seeds the file or the queue, and then sends, saves or
 * destroys the queue. Destroying a queue rewrites its staging file, so tests that check the file
 * after closing end the queue's life first. Records made here carry "n" while seeded file lines
 * come from seedRecord, so the order of the two sources shows in each comparison.
 */
#include "collectorclient.h"
#include "objectnode.h"
#include "recordqueue.h"
#include "stagingfile.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using usage_analytics::RecordQueue;
using usage_analytics::utils::ObjectNode;

namespace {
ObjectNode record(int n) {
    ObjectNode node;
    node.PutInt("n", n);
    return node;
}

// Must match the queue's own text for record(n) byte for byte, as in {"n":7}, because lines and
// batches are compared as raw bytes.
QByteArray recordLine(int n) {
    return "{\"n\":" + QByteArray::number(n) + "}";
}

QList<QByteArray> toList(const std::deque<std::string> &records) {
    QList<QByteArray> out;
    for (const std::string &r : records)
        out << QByteArray::fromStdString(r);
    return out;
}

QList<QByteArray> range(int from, int to, QByteArray (*make)(int) = recordLine) {
    QList<QByteArray> out;
    for (int i = from; i < to; ++i)
        out << make(i);
    return out;
}

QByteArray batchOf(const QList<QByteArray> &lines) {
    return "[" + lines.join(',') + "]";
}
} // namespace

// The queue against the testbed's collector, with its staging file in a temporary folder.
class TestRecordQueue : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void fullQueueDropsItsOldest();
    void loadsStagingFileAheadOfThisLife_data();
    void loadsStagingFileAheadOfThisLife();
    void readsOnlyRecordLines();
    void sendsInBatchesOfThirtyOldestFirst();
    void failedBatchGoesBackToTheFront();
    void putBackIsBoundedByTheRoomLeft();
    void dropOnFailureLosesTheBatch();
    void closeKeepsEarlierRecordsFirst();
    void closingAnEmptyQueueLeavesAnEmptyFile();
    void failedRewriteKeepsTheOldFile();
    void cookieHeaderOnlyWhenSet();
    void stagingDumpAndClear();

  private:
    // An empty url stands for the testbed's collector. Queues made in the same test share one
    // staging file.
    std::unique_ptr<RecordQueue> makeQueue(int capacity = 200, const std::string &url = {});
    QString stagingPath() const { return m_dir->filePath(QStringLiteral("staging_file")); }

    std::unique_ptr<Testbed> m_testbed;
    std::unique_ptr<CollectorClient> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecordQueue::initTestCase() {
    m_testbed.reset(new Testbed);
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    m_collector.reset(new CollectorClient(*m_testbed));
}

void TestRecordQueue::init() {
    QVERIFY(m_testbed->reset());
    // Removes the previous test's folder. Queues are locals of the test functions, so none is
    // still using it, even after a failed check has returned early.
    m_dir.reset(new QTemporaryDir);
}

std::unique_ptr<RecordQueue> TestRecordQueue::makeQueue(int capacity, const std::string &url) {
    return std::make_unique<RecordQueue>(url.empty() ? m_collector->urlStd() : url,
                                         stagingPath().toStdString(), capacity);
}

void TestRecordQueue::fullQueueDropsItsOldest() {
    auto queue = makeQueue();
    for (int i = 0; i < 200; ++i)
        queue->Push(record(i));
    // Turned on only after the queue is filled, so the captured text comes from the one push that
    // overflows it.
    queue->SetConsoleLog(true);
    StreamCapture out(std::cout);
    queue->Push(record(200));
    QCOMPARE(out.text(), std::string("add record:{\"n\":200}\nrecord is full, delete record\n"));
    QCOMPARE(toList(queue->Records()), range(1, 201));
}

// The lines kept are the smaller of the file's lines and the room left in a queue of 200: with 250
// lines and 10 queued records that is 190.
void TestRecordQueue::loadsStagingFileAheadOfThisLife_data() {
    QTest::addColumn<int>("fileLines");
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("keptFromFile");
    QTest::newRow("250 lines into an empty queue") << 250 << 0 << 200;
    QTest::newRow("250 lines ahead of 10 records") << 250 << 10 << 190;
    QTest::newRow("a full queue reads nothing") << 5 << 200 << 0;
    QTest::newRow("few lines") << 3 << 4 << 3;
}

void TestRecordQueue::loadsStagingFileAheadOfThisLife() {
    QFETCH(int, fileLines);
    QFETCH(int, queued);
    QFETCH(int, keptFromFile);
    QVERIFY(writeLines(stagingPath(), range(0, fileLines, seedRecord)));
    auto queue = makeQueue();
    for (int i = 0; i < queued; ++i)
        queue->Push(record(i));
    queue->LoadStagingFile();
    // The newest lines of the file win. For 250 lines and 10 queued records the queue holds seeds
    // 60 to 249, followed by records 0 to 9.
    const QList<QByteArray> expected =
        range(fileLines - keptFromFile, fileLines, seedRecord) + range(0, queued);
    QCOMPARE(toList(queue->Records()), expected);
    // Loading empties nothing; only a rewrite replaces the file, with the whole queue.
    QCOMPARE(readLines(stagingPath()).size(), fileLines);
    queue.reset();
    QCOMPARE(readLines(stagingPath()), expected);
}

// Of the thirteen lines written, four come back. The rejected ones include lines that begin and
// end with braces and still are not one JSON object, so looking at the outer characters is not
// enough.
void TestRecordQueue::readsOnlyRecordLines() {
    QByteArray bytes;
    bytes += "{\"a\":1}\n";
    bytes += "\n";
    bytes += "   \n";
    bytes += "not a record\n";
    bytes += "{\"open\":1\n";
    bytes += "{broken}\n";
    bytes += "{\"a\":1}{\"b\":2}\n";
    bytes += "{\"open\":\"}\n";
    // A leading space is enough to have a line passed over, although the rest of it is valid JSON.
    bytes += " {\"lead\":1}\n";
    // The carriage return is taken off before the line is returned, as the second expected line
    // shows.
    bytes += "{\"crlf\":1}\r\n";
    bytes += "{\"big\":\"" + QByteArray(1100 * 1024, 'x') + "\"}\n";
    // The text around the filler takes 12 bytes, so the line is exactly 1024 * 1024 = 1048576
    // bytes long and is still accepted. The line before it, at 1126410 bytes, is passed over
    // without ending the read.
    bytes += "{\"exact\":\"" + QByteArray(1024 * 1024 - 12, 'y') + "\"}\n";
    bytes += "{\"last\":1}"; // no line end
    QFile file(stagingPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QFile buffers what it writes, so the file must be closed before it is read by its path.
    file.close();

    const std::vector<std::string> lines =
        usage_analytics::readStagingLines(stagingPath().toStdString(), 200);
    QCOMPARE(lines.size(), size_t(4));
    QCOMPARE(lines[0], std::string("{\"a\":1}"));
    QCOMPARE(lines[1], std::string("{\"crlf\":1}"));
    QCOMPARE(lines[2].size(), size_t(1024 * 1024));
    QCOMPARE(lines[3], std::string("{\"last\":1}"));
}

void TestRecordQueue::sendsInBatchesOfThirtyOldestFirst() {
    QVERIFY(writeLines(stagingPath(), range(0, 5, seedRecord)));
    auto queue = makeQueue();
    for (int i = 0; i < 60; ++i)
        queue->Push(record(i));
    // Reads the staging file before posting, so the 5 seeded lines lead the 60 pushed records. The
    // 65 go out as batches of 30, 30 and 5.
    QVERIFY(queue->SendAll());
    const QList<QByteArray> all = range(0, 5, seedRecord) + range(0, 60);
    QCOMPARE(m_collector->rawBatches(),
             QList<QByteArray>({batchOf(all.mid(0, 30)), batchOf(all.mid(30, 30)), batchOf(all.mid(60))}));
    QVERIFY(queue->Records().empty());
    QVERIFY(QFile::exists(stagingPath()));
    QCOMPARE(readLines(stagingPath()), QList<QByteArray>()); // delivered records leave the file
    QVERIFY(queue->SendAll());                               // nothing left: no post
    QCOMPARE(m_collector->rawBatches().size(), 3);
}

void TestRecordQueue::failedBatchGoesBackToTheFront() {
    auto queue = makeQueue();
    for (int i = 0; i < 40; ++i)
        queue->Push(record(i));
    QVERIFY(m_collector->behave({{"mode", "status"}, {"status", 500}}, 1));
    {
        StreamCapture err(std::cerr);
        QVERIFY(!queue->SendAll()); // stops at the first failed batch
        QCOMPARE(err.text(), std::string("UsageAnalytics SDK send failed: collector says no\n"));
    }
    // Going on after the refusal would have posted the other 10 records as a second batch.
    QCOMPARE(m_collector->rawBatches().size(), 1);
    // The 30 refused records are back in front of the 10 that were never posted, so the order is
    // as before the call.
    QCOMPARE(toList(queue->Records()), range(0, 40));
    // The queue is still alive here, so it was the failed send that brought the file up to date,
    // not the closing.
    QCOMPARE(readLines(stagingPath()), range(0, 40));
    QVERIFY(queue->SendAll());
    // Counts accepted records only: the 30 refused at first are not counted twice.
    QCOMPARE(m_collector->records().size(), 40);
}

void TestRecordQueue::putBackIsBoundedByTheRoomLeft() {
    auto queue = makeQueue();
    for (int i = 0; i < 30; ++i)
        queue->Push(record(i));
    // The collector keeps the batch a moment and then refuses it; meanwhile another thread
    // brings the queue to 180 records, leaving room for only 20 of the 30.
    QVERIFY(m_collector->behave({{"mode", "hang"}, {"seconds", 1}, {"status", 503}}, 1));
    std::atomic<bool> pushed{false};
    std::thread other([&] {
        // SendBatch takes its records out of the queue before it posts them, so an empty queue
        // means the post is under way. The wait ends after about 1000 * 2 ms = 2 s at the latest,
        // and the pushes have to land within the collector's one second of delay.
        for (int wait = 0; wait < 1000 && !queue->Records().empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int i = 1000; i < 1180; ++i)
            queue->Push(record(i));
        pushed = true;
    });
    StreamCapture err(std::cerr);
    // The result is kept and checked only after the join: a failing QVERIFY returns at once, and
    // destroying a thread that was not joined ends the process.
    const bool ok = queue->SendBatch(30, false);
    other.join();
    QVERIFY(!ok);
    QVERIFY(pushed);
    // With 180 records queued, 200 - 180 = 20 places are left. The newest 20 of the refused batch,
    // 10 to 29, go back in front, and 0 to 9 are lost.
    QCOMPARE(toList(queue->Records()), range(10, 30) + range(1000, 1180));
    QCOMPARE(readLines(stagingPath()), range(10, 30) + range(1000, 1180));
}

void TestRecordQueue::dropOnFailureLosesTheBatch() {
    auto queue = makeQueue();
    for (int i = 0; i < 35; ++i)
        queue->Push(record(i));
    QVERIFY(m_collector->behave({{"mode", "status"}, {"status", 500}}, 1));
    StreamCapture err(std::cerr);
    QVERIFY(!queue->SendBatch(30, true));
    // Records 0 to 29 travelled in the refused batch and are given up; 30 to 34 were never taken
    // out of the queue.
    QCOMPARE(toList(queue->Records()), range(30, 35));
    QCOMPARE(readLines(stagingPath()), range(30, 35));
}

void TestRecordQueue::closeKeepsEarlierRecordsFirst() {
    // Carriage returns in the old file must not survive the rewrite, which is compared with plain
    // lines.
    QVERIFY(writeLines(stagingPath(), range(0, 3, seedRecord), "\r\n"));
    {
        // Neither a load nor a send is called here, so it is closing the queue that has to read
        // the old lines and put them ahead of the new ones. The block ends the queue before the
        // file is read.
        auto queue = makeQueue();
        queue->Push(record(1));
        queue->Push(record(2));
    }
    QCOMPARE(readLines(stagingPath()), range(0, 3, seedRecord) + range(1, 3));
    // Nothing but the staging file may be left in the folder, so a temporary file used for the
    // rewrite has to be gone.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("staging_file")});
}

void TestRecordQueue::closingAnEmptyQueueLeavesAnEmptyFile() {
    // There was no file before, so closing must create one even with nothing to write.
    makeQueue().reset();
    QFileInfo info(stagingPath());
    QVERIFY(info.exists());
    QCOMPARE(info.size(), qint64(0));
}

void TestRecordQueue::failedRewriteKeepsTheOldFile() {
    // A name so long that no temporary name can be made beside it: every rewrite fails.
    const QString path = m_dir->filePath(QString(250, QLatin1Char('s')));
    QVERIFY(writeLines(path, range(0, 3, seedRecord)));
    {
        RecordQueue queue(m_collector->urlStd(), path.toStdString(), 200);
        queue.Push(record(1));
        queue.SaveAll();
        // SaveAll has read the file's lines into the queue ahead of the pushed record, although
        // writing them back failed.
        QCOMPARE(toList(queue.Records()), range(0, 3, seedRecord) + range(1, 2));
    }
    // Closing the queue tried the rewrite once more, and the three old lines are still untouched.
    QCOMPARE(readLines(path), range(0, 3, seedRecord));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 1);
}

void TestRecordQueue::cookieHeaderOnlyWhenSet() {
    auto queue = makeQueue();
    queue->Push(record(1));
    QVERIFY(queue->SendAll());
    // Set between the two sends, so the first batch shows the request without the header and the
    // second shows it with it.
    queue->SetCookie("sid=abc");
    queue->Push(record(2));
    QVERIFY(queue->SendAll());
    const QJsonArray batches = m_collector->state().value("batches").toArray();
    QCOMPARE(batches.size(), 2);
    QVERIFY(!batches[0].toObject()["headers"].toObject().contains("cookie"));
    QCOMPARE(batches[1].toObject()["headers"].toObject()["cookie"].toString(), QStringLiteral("sid=abc"));
}

void TestRecordQueue::stagingDumpAndClear() {
    QVERIFY(writeLines(stagingPath(), range(0, 2, seedRecord)));
    auto queue = makeQueue();
    queue->Push(record(1));
    queue->DumpToStagingFile(); // staging not enabled: nothing moves
    QCOMPARE(queue->Records().size(), size_t(1));
    queue->SetStagingEnabled(true);
    queue->DumpToStagingFile();
    QVERIFY(queue->Records().empty());
    // The dump keeps the lines already in the file and puts the queue's records after them.
    QCOMPARE(readLines(stagingPath()), range(0, 2, seedRecord) + range(1, 2));
    queue->Push(record(2));
    QVERIFY(queue->SendAll()); // reads the dumped records back first
    QCOMPARE(m_collector->rawBatches(), QList<QByteArray>{batchOf(range(0, 2, seedRecord) + range(1, 3))});
    queue->Push(record(3));
    // The file was already empty after the delivery above, so this shows that a cleared record is
    // not written when the queue closes.
    queue->Clear();
    QVERIFY(queue->Records().empty());
    queue.reset();
    QCOMPARE(readLines(stagingPath()), QList<QByteArray>());
}

QTEST_GUILESS_MAIN(TestRecordQueue)
#include "tst_recordqueue.moc"
