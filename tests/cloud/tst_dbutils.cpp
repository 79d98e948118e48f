/*
 * Runs backend operations of DBUtils against a local testbed server and checks both the request on
 * the wire and the value handed back. A shared table of operations feeds four table-driven tests,
 * so a row added there is at once checked for its exact body, an expired sign-in, unusable cookies
 * and broken replies; the test without configuration walks the same table. The remaining tests fix
 * how particular replies are read, mostly from canned JSON, or run whole sequences against the
 * state the testbed keeps. The configuration must be written before a DBUtils object is built, and
 * the testbed is reset before each test row because the tests count requests from zero.
 */
#include "dbutils.h"
#include "dialogseam.h"
#include "httpapi.h"
#include "testbed.h"
#include "testprogramdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The testbed accepts this session right after a reset: the round trip gets tenant-demo for it
// without signing in first.
const QString kCookie = QStringLiteral("SESSION=tarnwick-demo-session-0001");
const QString kOrg = QStringLiteral("org-demo");

// One backend operation: where it goes, what it sends with fixed arguments, and its result
// written as text so that success, failure and the state of out-parameters compare in one go.
struct Operation {
    // Doubles as the key for faults and canned replies, so it has to be the path the operation
    // really posts to.
    QString path;
    // Compared byte for byte with what arrived, so the literals list their keys in alphabetical
    // order, the order in which QJsonObject writes them, and contain no spaces.
    QByteArray body;
    // Takes the object as a parameter so that the same operation can run on the shared instance
    // and on one built without a configuration.
    std::function<QString(DBUtils &, const QString &cookie)> call;
    QString failure; // the result when nothing useful came back
    QString expired; // the result after an expired sign-in
};

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Fills the organisation, user and tenant in userInfo and leaves organId and tenantId of the
// record itself alone. The addFile rows thus show that the request takes these values from
// userInfo. With withUser false just the cookie is set there and the file type is empty.
FileParam record(const QString &cookie, const QString &name, const QString &path, int tagId, bool withUser) {
    FileParam file;
    file.fileName = name;
    file.fileType = withUser ? QStringLiteral("dwg") : QString();
    file.filePath = path;
    file.tagId = tagId;
    file.userInfo.cookie = cookie;
    if (withUser) {
        file.userInfo.orgId = kOrg;
        file.userInfo.userName = QStringLiteral("demo");
        file.userInfo.tenantId = QStringLiteral("tenant-demo");
    }
    return file;
}

// Builds a fresh list on each call. The names are string literals, so the stored pointers stay
// valid after the list is gone.
QList<QPair<const char *, Operation>> operations() {
    QList<QPair<const char *, Operation>> ops;
    // The call parameter is generic because each lambda has its own type; it becomes a
    // std::function inside Operation. A null expired text means the same result as failure. The
    // test is isNull, not isEmpty, so an explicitly empty text would still count as given.
    auto add = [&ops](const char *name, const QString &path, const QByteArray &body, auto call,
                      const QString &failure, const QString &expired = QString()) {
        ops.append({name, Operation{path, body, call, failure, expired.isNull() ? failure : expired}});
    };
    add(
        "addFile", "/FileService/Create",
        R"({"fileName":"图纸一.dwg","filePath":"org-demo/demo/图纸一.dwg","fileType":"dwg","organId":"org-demo",)"
        R"("status":0,"tagId":3,"tenantId":"tenant-demo","userName":"demo"})",
        [](DBUtils &db, const QString &c) {
            return boolText(db.addFile(record(c, "图纸一.dwg", "org-demo/demo/图纸一.dwg", 3, true)));
        },
        "false");
    // Creating a record sends empty fields as empty strings and tag -1 as it is, where updateFile
    // leaves such values out.
    add(
        "addFile, empty path and tag -1", "/FileService/Create",
        R"({"fileName":"b.dwg","filePath":"","fileType":"","organId":"","status":0,"tagId":-1,"tenantId":"","userName":""})",
        [](DBUtils &db, const QString &c) { return boolText(db.addFile(record(c, "b.dwg", "", -1, false))); },
        "false");
    add(
        "deleteFile", "/FileService/Delete", R"({"id":7})",
        [](DBUtils &db, const QString &c) { return boolText(db.deleteFile(7, c)); }, "false");
    // Posts to the same path with the same body shape as deleteFile; the ids 7 and 8 differ so
    // that the rows cannot be confused.
    add(
        "deleteFileRecord", "/FileService/Delete", R"({"id":8})",
        [](DBUtils &db, const QString &c) { return boolText(db.deleteFileRecord(8, c)); }, "false");
    // An update carries just what changes: the empty approver, approver id and file name and the
    // status -1 are missing from the body, while tag 3 and the path are sent.
    add(
        "updateFile, object key and label", "/FileService/Update",
        R"({"filePath":"k/a.dwg","id":7,"tagId":3})",
        [](DBUtils &db, const QString &c) {
            return boolText(db.updateFile(7, "", "", -1, 3, c, "k/a.dwg", ""));
        },
        "false");
    // Tag 0 is sent here, since -1 and not 0 is the value that means leave alone in updateFile.
    // The distinct texts also catch swapped arguments: approver id comes before approver, and path
    // before name.
    add(
        "updateFile, every field", "/FileService/Update",
        R"({"approver":"张三","approverId":"ap1","fileName":"n.dwg","filePath":"p","id":7,"status":1,"tagId":0})",
        [](DBUtils &db, const QString &c) {
            return boolText(db.updateFile(7, "ap1", "张三", 1, 0, c, "p", "n.dwg"));
        },
        "false");
    // updateFileTag treats zero differently from updateFile: an id of 0 is left out of the body,
    // and in the next row a tag of 0 is left out too.
    add(
        "updateFileTag, id 0", "/FileService/Update", R"({"tagId":5})",
        [](DBUtils &db, const QString &c) { return boolText(db.updateFileTag(0, 5, c)); }, "false");
    add(
        "updateFileTag, tag 0", "/FileService/Update", R"({"id":4})",
        [](DBUtils &db, const QString &c) { return boolText(db.updateFileTag(4, 0, c)); }, "false");
    // A record already in `out` shows that a failure leaves it alone.
    auto listFiles = [](int tag, const QString &org, const QString &name) {
        // Captures by value because the returned lambda runs long after the arguments of listFiles
        // are gone. The result joins the return value and the map size, so "false 1" means failed
        // with the earlier record still there.
        return [=](DBUtils &db, const QString &c) {
            QMap<int, FileParam> out{{99, FileParam()}};
            const bool ok = db.listFiles(tag, c, org, name, out);
            return boolText(ok) + ' ' + QString::number(out.size());
        };
    };
    // Tag -1 and the two empty strings each drop their filter, which leaves an empty object.
    add("listFiles, everything", "/FileService/List", "{}", listFiles(-1, "", ""), "false 1");
    // Tag 0 is a real filter and is sent; just -1 means any tag.
    add("listFiles, filtered", "/FileService/List", R"({"fileName":"a.dwg","organId":"org-demo","tagId":0})",
        listFiles(0, kOrg, "a.dwg"), "false 1");
    // The returned list is the sole result, so a failure looks the same as an empty listing and
    // both become empty text.
    add(
        "listFileIds", "/FileService/List", R"({"organId":"org-demo","tagId":3})",
        [](DBUtils &db, const QString &c) {
            QStringList ids;
            for (int id : db.listFileIds(3, c, kOrg))
                ids << QString::number(id);
            return ids.join(',');
        },
        "");
    add(
        "getFile", "/FileService/Get", R"({"id":5})",
        [](DBUtils &db, const QString &c) {
            FileParam out;
            out.fileName = "keep";
            const bool ok = db.getFile(5, c, out);
            return boolText(ok) + ' ' + out.fileName;
        },
        "false keep");
    // An empty organisation is left out of this query, unlike in addTag, which sends empty ids as
    // empty strings.
    add(
        "checkFileExists, no organisation", "/FileService/CheckFileExit", R"({"fileName":"a.dwg"})",
        [](DBUtils &db, const QString &c) { return boolText(db.checkFileExists("a.dwg", "", c)); }, "false");
    add(
        "checkFileExists", "/FileService/CheckFileExit", R"({"fileName":"a.dwg","organId":"org-demo"})",
        [](DBUtils &db, const QString &c) { return boolText(db.checkFileExists("a.dwg", kOrg, c)); },
        "false");
    // One name argument fills both tagCode and tagName. The result is the id of the new label,
    // with 0 standing for failure.
    add(
        "addTag", "/FileTagService/Create",
        R"({"organId":"org-demo","tagCode":"学习","tagName":"学习","tenantId":"tenant-demo"})",
        [](DBUtils &db, const QString &c) {
            return QString::number(db.addTag(kOrg, "学习", "tenant-demo", c));
        },
        "0");
    add(
        "addTag, empty ids", "/FileTagService/Create",
        R"({"organId":"","tagCode":"x","tagName":"x","tenantId":""})",
        [](DBUtils &db, const QString &c) { return QString::number(db.addTag("", "x", "", c)); }, "0");
    add(
        "deleteTag", "/FileTagService/Delete", R"({"id":12})",
        [](DBUtils &db, const QString &c) { return boolText(db.deleteTag(12, c)); }, "false");
    // Code and name are separate arguments here, so a rename has to pass the new text twice. The
    // empty organisation and tenant are left out, which the next row contrasts with all values
    // given.
    add(
        "updateTag, rename", "/FileTagService/Update", R"({"id":12,"tagCode":"工作","tagName":"工作"})",
        [](DBUtils &db, const QString &c) { return boolText(db.updateTag(12, c, "", "工作", "工作", "")); },
        "false");
    add(
        "updateTag, every field", "/FileTagService/Update",
        R"({"id":12,"organId":"org-demo","tagCode":"c","tagName":"n","tenantId":"t"})",
        [](DBUtils &db, const QString &c) { return boolText(db.updateTag(12, c, kOrg, "c", "n", "t")); },
        "false");
    add(
        "listTags", "/FileTagService/List", R"({"isDelete":0,"organId":"org-demo"})",
        [](DBUtils &db, const QString &c) { return QStringList(db.listTags(kOrg, c).keys()).join(','); }, "");
    // The check has three outcomes, and expiry has its own: 2 after an expired sign-in, 0 for
    // other failures. An empty name drops the tagName filter, so the request equals that of
    // listTags.
    add(
        "checkTagNameExists, no name", "/FileTagService/List", R"({"isDelete":0,"organId":"org-demo"})",
        [](DBUtils &db, const QString &c) { return QString::number(db.checkTagNameExists("", kOrg, c)); },
        "0", "2");
    add(
        "checkTagNameExists", "/FileTagService/List",
        R"({"isDelete":0,"organId":"org-demo","tagName":"我的文件"})",
        [](DBUtils &db, const QString &c) {
            return QString::number(db.checkTagNameExists("我的文件", kOrg, c));
        },
        "0", "2");
    // The map starts with one key, so "false keep" shows that a failure neither clears it nor adds
    // to it.
    add(
        "getUpdateData", "/UpdateExE/GetUpdateData", R"({"isDelete":0,"organId":"A72328463"})",
        [](DBUtils &db, const QString &c) {
            QVariantMap out{{"keep", 1}};
            const bool ok = db.getUpdateData("A72328463", c, out);
            return boolText(ok) + ' ' + QStringList(out.keys()).join(',');
        },
        "false keep");
    add(
        "getTenantId", "/getAllInfo/getTenantid", "{}",
        [](DBUtils &db, const QString &c) {
            QString tenant = "keep";
            const bool ok = db.getTenantId(c, tenant);
            return boolText(ok) + ' ' + tenant;
        },
        "false keep");
    return ops;
}

} // namespace

// Lets QtTest carry an Operation through a data table. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(Operation)

class TestDBUtils : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();

    // QtTest pairs a test with the slot of the same name plus _data, so each of these four tests
    // runs once per operation.
    void sendsTheExactRequest_data() { operationTable(); }
    void sendsTheExactRequest();
    void expiredSignInShowsTheBoxOnce_data() { operationTable(); }
    void expiredSignInShowsTheBoxOnce();
    void noUsableCookieSendsNothing_data() { operationTable(); }
    void noUsableCookieSendsNothing();
    void brokenRepliesAreFailures_data() { operationTable(); }
    void brokenRepliesAreFailures();
    void missingConfigurationSendsNothing();

    void listedRecordsAreRead();
    void labelsAreListedByIdText();
    void newLabelIdIsRead_data();
    void newLabelIdIsRead();
    void labelCheckTellsExpiryApart();
    void updateDataNeedsAnObject();
    void tenantLookupReadsData();
    void urlJoinsBaseAndMethodAsTheyStand();
    void uuidIsPlain();

    void recordsAndLabelsRoundTrip();
    void hangingServiceFailsAfterTheTimeout();
    void recordsSurviveATestbedRestart();

  private:
    // Kept out of the private slots, because QtTest would otherwise run it as a test of its own.
    void operationTable();
    // The instance outlives the single tests, so initTestCase must have written the configuration
    // before the first call of this.
    DBUtils &db() { return *DBUtils::getInstance(); }
    TestProgramDir programDir;
    // Created in initTestCase rather than with the object, so that a failed start is reported as a
    // test failure with its error text.
    std::unique_ptr<Testbed> testbed;
};

void TestDBUtils::operationTable() {
    QTest::addColumn<Operation>("op");
    for (const auto &entry : operations())
        QTest::newRow(entry.first) << entry.second;
}

void TestDBUtils::initTestCase() {
    // Hung requests are held for five seconds, well past the 500 ms limit set in the hanging test,
    // so there the client gives up first.
    testbed = std::make_unique<Testbed>(QStringList{QStringLiteral("--hang-seconds"), QStringLiteral("5")});
    QVERIFY2(testbed->isRunning(), qPrintable(testbed->error()));
    QVERIFY(testbed->writeConfig(programDir.path()));
    QVERIFY(!db().serviceUrl("FileService", "List").isEmpty()); // the singleton has read this config
}

void TestDBUtils::init() {
    // Tests that expect one request, or none, depend on the log being empty at this point.
    QVERIFY(testbed->reset());
    // The limit belongs to the class and not to an object, so the 500 ms set by the hanging test
    // would carry over into later tests.
    HttpApi::setTransferTimeout(10000);
}

void TestDBUtils::sendsTheExactRequest() {
    QFETCH(Operation, op);
    DialogSeam::MessageRecorder recorder;
    // The result is ignored on purpose: some rows name records that were never created, and just
    // the request matters here.
    op.call(db(), kCookie);
    const QJsonArray log = testbed->requests();
    // A count of one also rules out a repeated request and any extra lookup before the operation.
    QCOMPARE(log.size(), 1);
    const QJsonObject request = log.first().toObject();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(request.value(QStringLiteral("path")).toString(), op.path);
    QCOMPARE(request.value(QStringLiteral("query")).toString(), QString());
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    QCOMPARE(headers.value(QStringLiteral("cookie")).toString(), kCookie);
    QCOMPARE(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
    QCOMPARE(requestBody(request), op.body);
    QVERIFY(recorder.messages.isEmpty());
}

void TestDBUtils::expiredSignInShowsTheBoxOnce() {
    QFETCH(Operation, op);
    // The fault is bound to this operation's path, so the expected box must come from the request
    // that the operation itself makes.
    QVERIFY(testbed->fault(op.path, QStringLiteral("expired")));
    DialogSeam::MessageRecorder recorder;
    // Compares with expired and not failure: the two checkTagNameExists rows give 2 here, and the
    // other rows give their ordinary failure result.
    QCOMPARE(op.call(db(), kCookie), op.expired);
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().title, QStringLiteral("错误提示"));
    QCOMPARE(recorder.messages.first().text, QStringLiteral("登录会话已过期，请重新登录！"));
    QCOMPARE(testbed->requests().size(), 1);
}

void TestDBUtils::noUsableCookieSendsNothing() {
    QFETCH(Operation, op);
    DialogSeam::MessageRecorder recorder;
    // Stands for four kinds of unusable cookie: none, a line break that would start a second
    // header, an embedded NUL and text outside ASCII. QStringLiteral takes its length from the
    // literal, so the part after the NUL is kept.
    for (const QString &cookie : {QString(), QStringLiteral("SESSION=a\r\nX-Injected: 1"),
                                  QStringLiteral("SESSION=a\0b"), QStringLiteral("SESSION=会话")}) {
        // An unusable cookie is an ordinary failure and not an expiry: checkTagNameExists gives 0
        // here, not 2, and no box appears.
        QCOMPARE(op.call(db(), cookie), op.failure);
    }
    QCOMPARE(testbed->requests().size(), 0);
    QVERIFY(recorder.messages.isEmpty());
}

void TestDBUtils::brokenRepliesAreFailures() {
    QFETCH(Operation, op);
    DialogSeam::MessageRecorder recorder;
    // Covers a reply that is no JSON, a server error, a dropped connection and a well-formed
    // refusal. The caller sees one and the same result for all four, and the mode is printed when
    // one differs.
    for (const QString &mode : {QStringLiteral("non_json"), QStringLiteral("http500"),
                                QStringLiteral("close"), QStringLiteral("success_false")}) {
        // Until replaced: the network layer may retry a request whose connection was dropped.
        QVERIFY(testbed->fault(op.path, mode, 0));
        QVERIFY2(op.call(db(), kCookie) == op.failure, qPrintable(mode));
    }
    // The text breaks off after success was already given as true. It must still fail, so success
    // may not be picked out of JSON that does not parse as a whole.
    QVERIFY(testbed->cannedReply(op.path, R"({"success":true,"data":)"));
    const QString truncated = op.call(db(), kCookie);
    QVERIFY2(truncated == op.failure, qPrintable(truncated));
    QVERIFY(recorder.messages.isEmpty());
}

void TestDBUtils::missingConfigurationSendsNothing() {
    // The configuration is read when a DBUtils object is built, so hiding the file during that one
    // construction is enough. It is put back before anything else is checked, because a failing
    // check leaves the function at once and later tests need the file.
    QVERIFY(QFile::rename(programDir.filePath("config.txt"), programDir.filePath("config.off")));
    DBUtils unconfigured;
    QVERIFY(QFile::rename(programDir.filePath("config.off"), programDir.filePath("config.txt")));
    QVERIFY(unconfigured.serviceUrl("FileService", "List").isEmpty());
    // An empty service address has to stop each operation before it sends anything, and the cookie
    // is a good one, so the missing address is the sole cause.
    for (const auto &entry : operations())
        QVERIFY2(entry.second.call(unconfigured, kCookie) == entry.second.failure, entry.first);
    QCOMPARE(testbed->requests().size(), 0);
}

void TestDBUtils::listedRecordsAreRead() {
    // Mixes the forms a field may take: ids as text and as numbers, a numeric name, a tag that is
    // no number, then entries without a usable id and a repeated id. The closing 2 lets the reply
    // serve both listFiles and listFileIds below.
    QVERIFY(testbed->cannedReply(QStringLiteral("/FileService/List"), R"({"success":"true","data":[
        {"id":"5","fileName":"a.dwg","fileType":"dwg","filePath":"o/u/a.dwg","tagId":"3","status":"1",
         "organId":"o","tenantId":"t","approver":"张三","approverId":"ap","schemeId":42,"schemeName":"s",
         "createTime":"2024-01-02 03:04:05","modifyTime":"2024-01-03T00:00:00Z","userName":"u","extra":[1]},
        {"id":7,"fileName":123,"tagId":"x","status":2.0},
        {"fileName":"no id"},
        {"id":null,"fileName":"null id"},
        "not an object",
        {"id":6,"fileName":"first"},
        {"id":6,"fileName":"second"}]})",
                                 200, 2));
    QMap<int, FileParam> out{{99, FileParam()}};
    QVERIFY(db().listFiles(-1, kCookie, "", "", out));
    // Seven entries give three new keys: the ones with a missing or null id and the bare string
    // are skipped, and the two with id 6 share a key.
    QCOMPARE(out.keys(), (QList<int>{5, 6, 7, 99})); // not cleared first
    const FileParam a = out.value(5);
    QCOMPARE(a.id, 5);
    QCOMPARE(a.fileName, QStringLiteral("a.dwg"));
    QCOMPARE(a.fileType, QStringLiteral("dwg"));
    QCOMPARE(a.filePath, QStringLiteral("o/u/a.dwg"));
    QCOMPARE(a.tagId, 3);
    QCOMPARE(a.status, 1);
    QCOMPARE(a.organId, QStringLiteral("o"));
    QCOMPARE(a.tenantId, QStringLiteral("t"));
    QCOMPARE(a.approver, QStringLiteral("张三"));
    QCOMPARE(a.approverId, QStringLiteral("ap"));
    // Text fields accept numbers, so 42 arrives as "42"; in the other direction the tag "3" above
    // became 3.
    QCOMPARE(a.schemeId, QStringLiteral("42"));
    QCOMPARE(a.schemeName, QStringLiteral("s"));
    QCOMPARE(a.createTime, QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(a.modifyTime, QStringLiteral("2024-01-03T00:00:00Z"));
    // Fields the listing does not carry stay as in a default record.
    QCOMPARE(a.fileSource, 0);
    QVERIFY(a.fileFolder.isEmpty());
    // The entry does have a userName, "u", but reading a listing does not carry it into userInfo.
    QVERIFY(a.userInfo.getUserName().isEmpty());
    QCOMPARE(out.value(7).fileName, QStringLiteral("123"));
    // The tag text "x" cannot be converted and becomes 0. The entry is kept all the same, since
    // just the id decides whether it counts.
    QCOMPARE(out.value(7).tagId, 0);
    QCOMPARE(out.value(7).status, 2);
    // With a repeated id the later entry replaces the earlier one.
    QCOMPARE(out.value(6).fileName, QStringLiteral("second"));

    // The list keeps the order of the reply and its duplicates, where the map above is sorted and
    // has 6 once. Entries without a usable id are missing from both.
    QCOMPARE(db().listFileIds(-1, kCookie, ""), (QList<int>{5, 7, 6, 6}));
}

void TestDBUtils::labelsAreListedByIdText() {
    // Seven entries, three of them unusable: 11 has an empty name, one has an empty id and one has
    // no id. The id 9 occurs twice, and the later name wins.
    QVERIFY(testbed->cannedReply(QStringLiteral("/FileTagService/List"), R"({"success":true,"data":[
        {"id":2,"tagName":"二"},{"id":"10","tagName":"十"},{"id":9,"tagName":"九"},
        {"id":11,"tagName":""},{"id":"","tagName":"无"},{"tagName":"缺"},{"id":9,"tagName":"九九"}]})"));
    const QMap<QString, QString> tags = db().listTags(kOrg, kCookie);
    // The keys are text, so they sort by character and "10" comes before "2".
    QCOMPARE(tags.keys(), (QStringList{"10", "2", "9"}));
    QCOMPARE(tags.value("9"), QStringLiteral("九九"));
}

// The id counts as a number or as digits; whatever else stands in its place gives 0, the failure
// value of addTag. The last row has a good id, but success is false, so the id must be ignored.
void TestDBUtils::newLabelIdIsRead_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << QByteArray(R"({"success":true,"data":{"id":15}})") << 15;
    QTest::newRow("digits") << QByteArray(R"({"success":true,"data":{"id":"15"}})") << 15;
    QTest::newRow("empty text") << QByteArray(R"({"success":true,"data":{"id":""}})") << 0;
    QTest::newRow("not a number") << QByteArray(R"({"success":true,"data":{"id":"abc"}})") << 0;
    QTest::newRow("no data") << QByteArray(R"({"success":true})") << 0;
    QTest::newRow("data is a list") << QByteArray(R"({"success":true,"data":[{"id":15}]})") << 0;
    QTest::newRow("unsuccessful") << QByteArray(R"({"success":false,"data":{"id":15}})") << 0;
}

void TestDBUtils::newLabelIdIsRead() {
    QFETCH(QByteArray, reply);
    QFETCH(int, id);
    QVERIFY(testbed->cannedReply(QStringLiteral("/FileTagService/Create"), reply));
    QCOMPARE(db().addTag(kOrg, QStringLiteral("学习"), QString(), kCookie), id);
}

void TestDBUtils::labelCheckTellsExpiryApart() {
    DialogSeam::MessageRecorder recorder;
    const QString path = QStringLiteral("/FileTagService/List");
    QVERIFY(testbed->cannedReply(path, R"({"success":true,"data":[]})"));
    QCOMPARE(db().checkTagNameExists("a", kOrg, kCookie), 0);
    // The entry has no tagName, so a non-empty list alone means the name is taken; the match is
    // left to the filter in the request.
    QVERIFY(testbed->cannedReply(path, R"({"success":true,"data":[{"id":1}]})"));
    QCOMPARE(db().checkTagNameExists("a", kOrg, kCookie), 1);
    // The code is text here and still counts as expiry.
    QVERIFY(testbed->cannedReply(path, R"({"success":false,"code":"999"})"));
    QCOMPARE(db().checkTagNameExists("a", kOrg, kCookie), 2);
    // A failure with another code gives 0 even though data holds an entry, so success has to be
    // checked before the list is looked at.
    QVERIFY(testbed->cannedReply(path, R"({"success":false,"code":500,"data":[{"id":1}]})"));
    QCOMPARE(db().checkTagNameExists("a", kOrg, kCookie), 0);
    // Counted over all four calls: the expiry raised its box, and the failure with code 500 raised
    // none.
    QCOMPARE(recorder.messages.size(), 1);
}

void TestDBUtils::updateDataNeedsAnObject() {
    const QString path = QStringLiteral("/UpdateExE/GetUpdateData");
    QVariantMap out{{QStringLiteral("keep"), 1}};
    // An empty object under result.data is no release information, so the call fails in spite of
    // success being true.
    QVERIFY(testbed->cannedReply(path, R"({"success":true,"result":{"data":{}}})"));
    QVERIFY(!db().getUpdateData("A72328463", kCookie, out));
    // Here the fields stand directly under data and not under result.data, where they are looked
    // for, so this fails as well.
    QVERIFY(testbed->cannedReply(path, R"({"success":true,"data":{"VerSion":"2.0"}})"));
    QVERIFY(!db().getUpdateData("A72328463", kCookie, out));
    QCOMPARE(out.keys(), QStringList{"keep"});
    QVERIFY(testbed->cannedReply(
        path,
        R"({"success":true,"result":{"data":{"VerSion":"2.0","x64OssRoot":"rel","UpdateExeName":"update"}}})"));
    QVERIFY(db().getUpdateData("A72328463", kCookie, out));
    QCOMPARE(out.value("VerSion").toString(), QStringLiteral("2.0"));
    QCOMPARE(out.value("x64OssRoot").toString(), QStringLiteral("rel"));
    // Success replaces the whole map instead of merging into it; failure left the old key in
    // place.
    QVERIFY(!out.contains("keep"));
}

void TestDBUtils::tenantLookupReadsData() {
    const QString path = QStringLiteral("/getAllInfo/getTenantid");
    QString tenant = QStringLiteral("keep");
    // The id is too large for a 32-bit integer and must come out with all its digits, neither cut
    // off nor in exponent form.
    QVERIFY(testbed->cannedReply(path, R"({"success":true,"data":{"tenantId":12345678901}})"));
    QVERIFY(db().getTenantId(kCookie, tenant));
    QCOMPARE(tenant, QStringLiteral("12345678901"));
    QVERIFY(testbed->cannedReply(path, R"({"success":true})"));
    // A successful reply without data counts as success and empties the text. A caller therefore
    // has to check for an empty tenant besides the return value.
    QVERIFY(db().getTenantId(kCookie, tenant));
    QCOMPARE(tenant, QString());
}

void TestDBUtils::urlJoinsBaseAndMethodAsTheyStand() {
    TestProgramDir otherDir;
    const QByteArray json =
        R"({"FileService":{"Url":"http://h/api/","List":"/list"},"UpdateExE":{"Url":"http://u"}})";
    // The configuration file is not plain JSON, so the testbed's own Python module encodes it.
    // Directory, target file and JSON travel as separate arguments, which avoids quoting them
    // inside the script.
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; sys.path.insert(0, sys.argv[1]); import testbedconfig as t; "
                                 "open(sys.argv[2], 'w').write(t.encode_state_text(sys.argv[3]))"),
                  sourceDir() + QStringLiteral("/testbed"), otherDir.filePath(QStringLiteral("config.txt")),
                  QString::fromUtf8(json)});
    // A program that cannot be started also makes waitForFinished return false, so this covers a
    // missing interpreter too.
    QVERIFY(writer.waitForFinished(30000) && writer.exitCode() == 0);
    DBUtils other;
    // Base and method are joined with no slash added or removed: a base ending in one and a method
    // starting with one give two.
    QCOMPARE(other.serviceUrl("FileService", "List"), QStringLiteral("http://h/api//list"));
    // A service without an entry for the method yields its base address alone, while an unknown
    // service yields an empty one.
    QCOMPARE(other.serviceUrl("UpdateExE", "GetUpdateData"), QStringLiteral("http://u"));
    QCOMPARE(other.serviceUrl("Nothing", "List"), QString());
}

void TestDBUtils::uuidIsPlain() {
    const QString uuid = DBUtils::newUuid();
    // Thirty-two hex digits and four hyphens, so the braces that QUuid writes by default must be
    // gone. The pattern below also demands lower case and the version digit 4.
    QCOMPARE(uuid.size(), 36);
    QVERIFY(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(uuid)
            .hasMatch());
    QVERIFY(uuid != DBUtils::newUuid());
}

// Uses no canned replies: each step works on what earlier steps stored in the testbed, so the
// order of the calls matters throughout.
void TestDBUtils::recordsAndLabelsRoundTrip() {
    DialogSeam::MessageRecorder recorder;
    QCOMPARE(db().checkTagNameExists(QStringLiteral("我的文件"), kOrg, kCookie), 0);
    const int mine = db().addTag(kOrg, QStringLiteral("我的文件"), QStringLiteral("tenant-demo"), kCookie);
    const int study = db().addTag(kOrg, QStringLiteral("学习"), QStringLiteral("tenant-demo"), kCookie);
    QVERIFY(mine > 0 && study > mine);
    QCOMPARE(db().addTag(kOrg, QStringLiteral("学习"), QString(), kCookie), 0); // no duplicate names
    QCOMPARE(db().checkTagNameExists(QStringLiteral("我的文件"), kOrg, kCookie), 1);
    // After the rename the id stays the same, which the next check uses to find the new name.
    QVERIFY(
        db().updateTag(study, kCookie, QString(), QStringLiteral("工作"), QStringLiteral("工作"), QString()));
    QCOMPARE(db().listTags(kOrg, kCookie).value(QString::number(study)), QStringLiteral("工作"));

    QVERIFY(!db().checkFileExists(QStringLiteral("图纸.dwg"), kOrg, kCookie));
    FileParam file =
        record(kCookie, QStringLiteral("图纸.dwg"), QStringLiteral("org-demo/demo/图纸.dwg"), study, true);
    QVERIFY(db().addFile(file));
    QVERIFY(db().checkFileExists(QStringLiteral("图纸.dwg"), kOrg, kCookie));
    QMap<int, FileParam> listed;
    QVERIFY(db().listFiles(-1, kCookie, kOrg, QStringLiteral("图纸.dwg"), listed));
    QCOMPARE(listed.size(), 1);
    const FileParam stored = listed.first();
    QCOMPARE(stored.filePath, QStringLiteral("org-demo/demo/图纸.dwg"));
    QCOMPARE(stored.tagId, study);
    QCOMPARE(stored.organId, kOrg);
    QVERIFY(!stored.createTime.isEmpty());
    // Filtering by the label must return the very id that the listing gave.
    QCOMPARE(db().listFileIds(study, kCookie, kOrg), QList<int>{stored.id});

    // Changes the label and the name together; the empty strings and -1 are not sent, so the
    // stored path has to survive.
    QVERIFY(db().updateFile(stored.id, "", "", -1, mine, kCookie, "", QStringLiteral("改名.dwg")));
    FileParam fetched;
    QVERIFY(db().getFile(stored.id, kCookie, fetched));
    QCOMPARE(fetched.fileName, QStringLiteral("改名.dwg"));
    QCOMPARE(fetched.tagId, mine);
    QCOMPARE(fetched.filePath, stored.filePath); // what was not sent stays
    QCOMPARE(fetched.id, -1);                    // getFile leaves the id alone

    // The file carries the other label by now, so removing this one leaves no record pointing at
    // it.
    QVERIFY(db().deleteTag(study, kCookie));
    QVERIFY(!db().listTags(kOrg, kCookie).contains(QString::number(study)));
    QVERIFY(db().deleteFile(stored.id, kCookie));
    // Deleting a record that is already gone is reported as a failure.
    QVERIFY(!db().deleteFile(stored.id, kCookie));
    QVERIFY(db().listFileIds(-1, kCookie, kOrg).isEmpty());

    QString tenant;
    QVERIFY(db().getTenantId(kCookie, tenant));
    QCOMPARE(tenant, QStringLiteral("tenant-demo"));
    QVariantMap release;
    QVERIFY(!db().getUpdateData(QStringLiteral("A72328463"), kCookie, release)); // no release published
    testbed->call("POST", QStringLiteral("/__testbed/release"), R"({"VerSion":"2.1","x64OssRoot":"rel"})");
    // The cookie is not the demo session, yet the call succeeds: release data needs a well-formed
    // cookie but no signed-in session.
    QVERIFY(db().getUpdateData(QStringLiteral("A72328463"), QStringLiteral("Corvel.Share=ABC"), release));
    QCOMPARE(release.value("VerSion").toString(), QStringLiteral("2.1"));
    // The refusals so far, such as the duplicate name and the second delete, fail without a box;
    // one is raised just for expiry.
    QVERIFY(recorder.messages.isEmpty());

    // Another organisation's data is refused; an expired session shows the box.
    QCOMPARE(db().listTags(QStringLiteral("org-other"), kCookie), (QMap<QString, QString>()));
    testbed->call("POST", QStringLiteral("/__testbed/session"),
                  QJsonDocument(QJsonObject{{"cookie", kCookie}, {"expired", true}}).toJson());
    QVERIFY(!db().getTenantId(kCookie, tenant));
    // The single box belongs to the expired session, so the refused organisation before it raised
    // none.
    QCOMPARE(recorder.messages.size(), 1);
}

void TestDBUtils::hangingServiceFailsAfterTheTimeout() {
    HttpApi::setTransferTimeout(500);
    QVERIFY(testbed->fault(QStringLiteral("/FileService/List"), QStringLiteral("hang")));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 20 ms timer fires about 25 times in 500 ms. Asking for at least 10 leaves room for a busy
    // machine and still fails if the wait blocks the event loop.
    ticker.start(20);
    // Another operation started during the wait completes inside it.
    QString nestedTenant;
    // Fires inside the event loop that listFiles runs while it waits. The nested call must neither
    // end the outer wait nor receive its reply.
    QTimer::singleShot(100, [&] { db().getTenantId(kCookie, nestedTenant); });

    DialogSeam::MessageRecorder recorder;
    QMap<int, FileParam> out;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!db().listFiles(-1, kCookie, kOrg, QString(), out));
    const qint64 waited = clock.elapsed();
    // The lower bound sits a little under 500 ms because timers may fire slightly early; the upper
    // one is generous and just catches a limit that has no effect.
    QVERIFY2(waited >= 450 && waited < 8000, qPrintable(QString::number(waited)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(nestedTenant, QStringLiteral("tenant-demo"));
    QVERIFY(out.isEmpty());
    QVERIFY(recorder.messages.isEmpty());
}

void TestDBUtils::recordsSurviveATestbedRestart() {
    QTemporaryDir dataDir;
    // Both servers get the same data file, which is all that links them.
    const QStringList args{QStringLiteral("--data-file"), dataDir.filePath(QStringLiteral("platform.json"))};
    int tag = 0;
    {
        // The inner block ends the first server before the second one opens the data file.
        Testbed first(args);
        QVERIFY(first.isRunning());
        QVERIFY(first.writeConfig(programDir.path()));
        // Built after writeConfig, since it takes the server's address from the file at
        // construction. The second client below follows the same order.
        DBUtils client;
        tag = client.addTag(kOrg, QStringLiteral("工作"), QString(), kCookie);
        QVERIFY(tag > 0);
        QVERIFY(client.addFile(record(kCookie, QStringLiteral("留存.dwg"), QStringLiteral("k"), tag, true)));
    }
    Testbed second(args);
    QVERIFY(second.isRunning());
    QVERIFY(second.writeConfig(programDir.path()));
    DBUtils client;
    // Looks the label up by the id the first server gave out, so ids have to survive the restart
    // and not just names.
    QCOMPARE(client.listTags(kOrg, kCookie).value(QString::number(tag)), QStringLiteral("工作"));
    QMap<int, FileParam> listed;
    QVERIFY(client.listFiles(tag, kCookie, kOrg, QString(), listed));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().fileName, QStringLiteral("留存.dwg"));
    // The file now names the second server, which ends with this function, so it is pointed back
    // at the shared testbed.
    QVERIFY(testbed->writeConfig(programDir.path()));
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestDBUtils)
#include "tst_dbutils.moc"
