/*
 * Exercises the start-up update decision at three levels: the bare version and date rule, a whole
 * check against a local update service, and the judgement on the version record that a release
 * brings. A check case publishes a release or plants a fault, queues an answer for the message
 * box, calls CheckForUpdate with a fixed date, then reads back the result, the questions, the
 * reminder file, the log or the request. One testbed, one program folder and one DBUtils backend
 * serve the whole class, so init() has to clear the testbed and the reminder before the next row
 * runs.
 */
#include "updatecheck.h"

#include "dbutils.h"
#include "dialogseam.h"
#include "logcapture.h"
#include "testbed.h"
#include "testprogramdir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {
// A file that cannot be opened gives "<missing>" instead of empty bytes, so a comparison can
// assert that a file is absent and still tell that apart from an empty one.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Passed in as today's date, so no row depends on the clock. Seven days on crosses a month end:
// 2024-01-30 plus 7 is 2024-02-06.
const QDate kToday(2024, 1, 30);
} // namespace

// The update check at start-up against the testbed's update service, its reminder file in a
// temporary program folder, the question answered through the message box seam.
class TestUpdateCheck : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test finds these three by name: initTestCase and cleanupTestCase run once around the
    // class, init before each data row. A slot ending in _data fills the table for the test it is
    // named after.
    void initTestCase();
    void init();
    void cleanupTestCase();
    void offer_data();
    void offer();
    void check_data();
    void check();
    void postponeWritesExactlyTheTwoKeys();
    void postponementHoldsForSevenDays();
    void unwritableReminderStillAnswersFalse();
    void failedRequestAsksNothing_data();
    void failedRequestAsksNothing();
    void versionRecord_data();
    void versionRecord();
    void readOnlyInstallationSaysOnceWhy();

  private:
    void publish(const QJsonObject &release);
    // The file in which a check finds the installed version and the day to ask again. The tests
    // plant, remove and compare it through this path.
    QString reminderPath() const { return m_programDir.filePath(QStringLiteral("updateconfig.json")); }

    // Declared first, so TARNWICK_PROGRAM_DIR already points at this folder when the testbed is
    // constructed and still does when the testbed is destroyed.
    TestProgramDir m_programDir;
    std::unique_ptr<Testbed> m_testbed = std::make_unique<Testbed>();
    // Held by pointer so that its construction can wait until initTestCase has written the
    // configuration.
    std::unique_ptr<DBUtils> m_backend;
};

// A failure here makes Qt Test skip the tests of the class, so none of them needs to ask again
// whether the testbed runs.
void TestUpdateCheck::initTestCase() {
    QVERIFY2(m_testbed->isRunning(), qPrintable(m_testbed->error()));
    QVERIFY(m_testbed->writeConfig(m_programDir.path()));
    m_backend = std::make_unique<DBUtils>();
}

// Ends the backend within the test run, while the testbed and the program folder still exist.
void TestUpdateCheck::cleanupTestCase() {
    m_backend.reset();
}

// Runs before each row. The "no release" row depends on the reset having dropped an earlier
// release, and check() on the request log starting empty.
void TestUpdateCheck::init() {
    QVERIFY(m_testbed->reset());
    QFile::remove(reminderPath());
    QDir(reminderPath()).removeRecursively(); // left as a folder by the unwritable case
}

// Announces a release through the testbed's own control path, not the path the program asks.
// check() counts one request after calling this, so the control call does not appear in the log.
// QVERIFY returns from this helper alone: a failure is recorded, but the calling test runs on.
void TestUpdateCheck::publish(const QJsonObject &release) {
    bool ok = false;
    m_testbed->call("POST", QStringLiteral("/__testbed/release"), QJsonDocument(release).toJson(), &ok);
    QVERIFY(ok);
}

// An invalid QDate stands for a reminder without a date and an empty offer for no release. The
// verdict is stored as an int, which needs no metatype declaration for the enum.
void TestUpdateCheck::offer_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QDate>("remindFrom");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("expected");
    const int none = int(UpdateOffer::NoNewVersion), later = int(UpdateOffer::Postponed),
              ask = int(UpdateOffer::Ask);
    QTest::newRow("nothing announced") << "1.0" << QDate() << "" << none;
    QTest::newRow("same version, no date") << "1.0" << QDate() << "1.0" << none;
    // Equal versions settle the matter before the date is looked at: a reminder that ran out three
    // days ago still raises no question.
    QTest::newRow("same version, date passed") << "1.0" << kToday.addDays(-3) << "1.0" << none;
    QTest::newRow("versions differ in case") << "v1.0" << QDate() << "V1.0" << ask;
    QTest::newRow("new version, no file") << "" << QDate() << "1.1" << ask;
    // Versions are compared for equality, not order, so 1.9 offered to a 2.0 installation counts
    // as new. An empty installed version differs from whatever is offered.
    QTest::newRow("lower version is offered too") << "2.0" << QDate() << "1.9" << ask;
    // The reminder day itself already asks; the day before it does not.
    QTest::newRow("reminder today") << "1.0" << kToday << "1.1" << ask;
    QTest::newRow("reminder tomorrow") << "1.0" << kToday.addDays(1) << "1.1" << later;
    QTest::newRow("reminder yesterday") << "1.0" << kToday.addDays(-1) << "1.1" << ask;
    // The furthest date a postponement made today can write, 2024-02-06, and so the last one that
    // holds the question back.
    QTest::newRow("reminder seven days ahead") << "1.0" << kToday.addDays(7) << "1.1" << later;
    // Further than a postponement reaches: written under a wrong clock, it holds nothing back.
    QTest::newRow("reminder eight days ahead") << "1.0" << kToday.addDays(8) << "1.1" << ask;
    QTest::newRow("reminder years ahead") << "1.0" << QDate(2030, 1, 8) << "1.1" << ask;
}

// Tests the rule alone, without file, service or message box. The braces fill the reminder with
// the date first and the installed version second.
void TestUpdateCheck::offer() {
    QFETCH(QString, installed);
    QFETCH(QDate, remindFrom);
    QFETCH(QString, offered);
    QFETCH(int, expected);
    QCOMPARE(int(decideUpdateOffer({remindFrom, installed}, offered, kToday)), expected);
}

// A null reminderFile means that no file is planted, and an empty logLine that the log is not
// examined. The answer is what the message box seam returns if a question comes up.
void TestUpdateCheck::check_data() {
    QTest::addColumn<QByteArray>("reminderFile");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("logLine");
    // Ok accepts the update, Abort declines it this once, Close postpones it for seven days.
    const int ok = QMessageBox::Ok, cancel = QMessageBox::Abort, later = QMessageBox::Close;
    const QByteArray v1 = R"({"UpdateTime":"","VerSion":"1.0"})";
    // The answer is Ok although no question is due: if one were asked, the result would turn true
    // and the row would fail.
    QTest::newRow("same version") << v1 << "1.0" << ok << false << false << "";
    QTest::newRow("no reminder file, 确定") << QByteArray() << "1.1" << ok << true << true << "";
    QTest::newRow("确定") << v1 << "1.1" << ok << true << true << "";
    QTest::newRow("取消") << v1 << "1.1" << cancel << true << false << "取消更新";
    QTest::newRow("7日内不提醒") << v1 << "1.1" << later << true << false << "设置7日内不提醒更新";
    // One day after kToday and so within the seven days: no question, and the Ok waiting in the
    // recorder is not used.
    QTest::newRow("reminder in the future") << QByteArray(R"({"UpdateTime":"2024-01-31","VerSion":"1.0"})")
                                            << "1.1" << ok << false << false << "";
    QTest::newRow("reminder today") << QByteArray(R"({"UpdateTime":"2024-01-30","VerSion":"1.0"})") << "1.1"
                                    << ok << true << true << "";
    QTest::newRow("reminder written under a clock set to 2030")
        << QByteArray(R"({"UpdateTime":"2030-01-08","VerSion":"1.0"})") << "1.1" << ok << true << true << "";
    // Text that does not parse as a date counts as no date, so it cannot hold the question back.
    QTest::newRow("reminder not a date")
        << QByteArray(R"({"UpdateTime":"soon","VerSion":"1.0"})") << "1.1" << ok << true << true << "";
    // The closing brace is missing. The text does name 1.1, the offered version, yet nothing is
    // taken from a file that does not parse, so the question comes.
    QTest::newRow("broken file") << QByteArray("{\"VerSion\": \"1.1\"") << "1.1" << ok << true << true << "";
    // The number 1.1 is not turned into the text "1.1"; otherwise this row would count as already
    // up to date.
    QTest::newRow("version not a text")
        << QByteArray(R"({"VerSion":1.1})") << "1.1" << ok << true << true << "";
}

void TestUpdateCheck::check() {
    QFETCH(QByteArray, reminderFile);
    QFETCH(QString, offered);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, result);
    QFETCH(QString, logLine);
    // isNull() rather than isEmpty(), so that "no file" stays distinct from a file without
    // content.
    if (!reminderFile.isNull())
        QVERIFY(m_programDir.write(QStringLiteral("updateconfig.json"), reminderFile));
    publish({{"VerSion", offered}, {"x64OssRoot", "rel/x64"}, {"UpdateExeName", "update"}});

    LogCapture log;
    DialogSeam::MessageRecorder questions{QMessageBox::StandardButton(answer)};
    QString root, version, updater;
    QCOMPARE(CheckForUpdate(root, version, updater, kToday, *m_backend), result);
    QCOMPARE(questions.messages.size(), asked ? 1 : 0);
    if (asked) {
        const DialogSeam::MessageRequest &question = questions.messages.first();
        QCOMPARE(question.title, QStringLiteral("提示"));
        QCOMPARE(question.text, QStringLiteral("有新版本，是否更新！"));
        // The question must offer all three buttons, since each leads to a different outcome.
        QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Abort | QMessageBox::Close);
    }
    if (offered != "1.0") { // a new version names its download, whatever the answer
        // These are filled even when no question is asked: the row with the reminder of 2024-01-31
        // gets here with the release's values set.
        QCOMPARE(root, QStringLiteral("rel/x64"));
        QCOMPARE(version, offered);
        QCOMPARE(updater, QStringLiteral("update"));
    }
    if (!logLine.isEmpty())
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
    // Apart from a postponement, a check leaves the reminder byte for byte as it was, a broken one
    // included, and creates none where none was. What a postponement writes is compared in
    // postponeWritesExactlyTheTwoKeys().
    if (answer != QMessageBox::Close || !asked)
        QCOMPARE(readFile(reminderPath()), reminderFile.isNull() ? QByteArray("<missing>") : reminderFile);

    // The request: the fixed organisation and cookie, never the signed-in user.
    const QJsonArray requests = m_testbed->requests();
    // One request per check, also when the versions are equal or a reminder holds the question
    // back.
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first().toObject();
    QCOMPARE(request.value("path").toString(), QStringLiteral("/UpdateExE/GetUpdateData"));
    // Compared as JSON objects, so key order and spacing in the body do not matter, while a
    // further key would fail.
    QCOMPARE(QJsonDocument::fromJson(requestBody(request)).object(),
             QJsonObject({{"isDelete", 0}, {"organId", "A72328463"}}));
    // Anchored at both ends: the header must hold this one cookie, with upper-case hex digits of
    // exactly this length and no second cookie beside it.
    QVERIFY(QRegularExpression("^Corvel\\.Share=[0-9A-F]{712}$")
                .match(request.value("headers").toObject().value("cookie").toString())
                .hasMatch());
}

void TestUpdateCheck::postponeWritesExactlyTheTwoKeys() {
    // An old file with further keys and more text than the new content: nothing of it stays.
    QVERIFY(m_programDir.write(QStringLiteral("updateconfig.json"),
                               R"({"VerSion":"1.0.0","UpdateTime":"2023-01-01","Channel":"beta","Notes":")" +
                                   QByteArray(500, 'x') + "\"}"));
    publish({{"VerSion", "1.1.0"}, {"x64OssRoot", "rel"}, {"UpdateExeName", "update"}});
    DialogSeam::MessageRecorder questions{QMessageBox::Close};
    QString root, version, updater;
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    // Compared as bytes, which fixes the indent, the key order and the final line break. The date
    // is 2024-01-30 plus 7. VerSion stays at the installed 1.0.0: had the offered 1.1.0 been
    // written, the next check would take the update for installed.
    QCOMPARE(readFile(reminderPath()), QByteArray("{\n"
                                                  "    \"UpdateTime\": \"2024-02-06\",\n"
                                                  "    \"VerSion\": \"1.0.0\"\n"
                                                  "}\n"));
    // Without a recorded version the postponement keeps it empty.
    QVERIFY(QFile::remove(reminderPath()));
    // With the file gone the question comes again, and the same recorder answers Close a second
    // time.
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    QCOMPARE(readFile(reminderPath()),
             QByteArray("{\n    \"UpdateTime\": \"2024-02-06\",\n    \"VerSion\": \"\"\n}\n"));
}

void TestUpdateCheck::postponementHoldsForSevenDays() {
    QVERIFY(m_programDir.write(QStringLiteral("updateconfig.json"), R"({"VerSion":"1.0"})"));
    publish({{"VerSion", "1.1"}, {"x64OssRoot", "rel"}, {"UpdateExeName", "update"}});
    QString root, version, updater;
    {
        // Confined to this block, so that the recorder below starts with no messages and gives
        // another answer.
        DialogSeam::MessageRecorder questions{QMessageBox::Close};
        QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    }
    DialogSeam::MessageRecorder questions{QMessageBox::Abort};
    // 2024-01-31 to 2024-02-05 stay silent; on 2024-02-06, day 7, the question returns. Abort
    // gives false as well, so the number of messages, not the return value, shows the difference.
    for (int day = 1; day <= 6; ++day)
        QVERIFY(!CheckForUpdate(root, version, updater, kToday.addDays(day), *m_backend));
    QCOMPARE(questions.messages.size(), 0);
    QVERIFY(!CheckForUpdate(root, version, updater, kToday.addDays(7), *m_backend));
    QCOMPARE(questions.messages.size(), 1);
}

void TestUpdateCheck::unwritableReminderStillAnswersFalse() {
    // A folder where the file should be: the write fails, the question comes back next time.
    QVERIFY(QDir().mkpath(reminderPath()));
    publish({{"VerSion", "1.1"}, {"x64OssRoot", "rel"}, {"UpdateExeName", "update"}});
    LogCapture log;
    DialogSeam::MessageRecorder questions{QMessageBox::Close};
    QString root, version, updater;
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    // The choice is logged although it could not be saved.
    QVERIFY(log.lines().contains(QStringLiteral("设置7日内不提醒更新")));
    QVERIFY(QFileInfo(reminderPath()).isDir());
    // One day later a saved reminder would have kept this silent. Nothing was saved, so the count
    // reaches two.
    QVERIFY(!CheckForUpdate(root, version, updater, kToday.addDays(1), *m_backend));
    QCOMPARE(questions.messages.size(), 2);
}

// The fault column selects the set-up: empty for none, "reply" for the canned body in the next
// column, anything else for a fault mode of the testbed.
void TestUpdateCheck::failedRequestAsksNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no release") << "" << QByteArray();
    QTest::newRow("not successful") << "success_false" << QByteArray();
    QTest::newRow("not JSON") << "non_json" << QByteArray();
    QTest::newRow("server error") << "http500" << QByteArray();
    QTest::newRow("empty version") << "reply"
                                   << QByteArray(R"({"success":true,"result":{"data":{"VerSion":""}}})");
    // A version that is not text is treated like a missing one instead of being converted.
    QTest::newRow("version of another type")
        << "reply" << QByteArray(R"({"success":true,"result":{"data":{"VerSion":[1]}}})");
    QTest::newRow("data not an object")
        << "reply" << QByteArray(R"({"success":true,"result":{"data":"1.1"}})");
}

void TestUpdateCheck::failedRequestAsksNothing() {
    QFETCH(QString, fault);
    QFETCH(QByteArray, reply);
    if (fault == "reply")
        QVERIFY(m_testbed->cannedReply(QStringLiteral("/UpdateExE/GetUpdateData"), reply));
    else if (!fault.isEmpty())
        QVERIFY(m_testbed->fault(QStringLiteral("/UpdateExE/GetUpdateData"), fault));
    // Ok is waiting, so a question raised by mistake would turn the result true.
    DialogSeam::MessageRecorder questions{QMessageBox::Ok};
    QString root, version, updater;
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    QCOMPARE(questions.messages.size(), 0);
    // A failed request must not leave a reminder behind, which could silence later checks.
    QVERIFY(!QFile::exists(reminderPath()));
}

void TestUpdateCheck::versionRecord_data() {
    QTest::addColumn<QByteArray>("record"); // null: the release brings none
    QTest::addColumn<QString>("why");       // a part of the refusal, "" when it is installed
    QTest::newRow("names the offered version")
        << QByteArray("{\n    \"UpdateTime\": \"\",\n    \"VerSion\": \"2.0.0\"\n}\n") << "";
    // Further keys do no harm; the version alone decides.
    QTest::newRow("further keys") << QByteArray(R"({"VerSion":"2.0.0","Channel":"beta"})") << "";
    QTest::newRow("none") << QByteArray() << "no version record";
    QTest::newRow("another version") << QByteArray(R"({"VerSion":"1.9.9"})") << "names the version \"1.9.9\"";
    // The offered version is a prefix of this one, so a comparison by beginning would let it
    // through.
    QTest::newRow("the version in other letters")
        << QByteArray(R"({"VerSion":"2.0.0-RC"})") << "not \"2.0.0\"";
    QTest::newRow("no version") << QByteArray(R"({"UpdateTime":""})") << "names the version \"\"";
    QTest::newRow("a number") << QByteArray(R"({"VerSion":2})") << "names the version \"2\"";
    QTest::newRow("broken JSON") << QByteArray(R"({"VerSion":"2.0.0")") << "not a JSON object";
    QTest::newRow("an array") << QByteArray(R"(["2.0.0"])") << "not a JSON object";
    // QByteArray("") is empty but not null, so a file of zero bytes is written. That is refused as
    // broken JSON, whereas the "none" row is refused for having no file.
    QTest::newRow("empty") << QByteArray("") << "not a JSON object";
}

// The version record a release brings must say the version it was offered as: installed, it is
// what the next start compares with.
void TestUpdateCheck::versionRecord() {
    QFETCH(QByteArray, record);
    QFETCH(QString, why);
    const QString path = m_programDir.filePath(QStringLiteral("release/updateconfig.json.bak"));
    // init() clears only the reminder, so the record of the previous row has to go here, or the
    // "none" row would find it.
    QFile::remove(path);
    if (!record.isNull())
        QVERIFY(m_programDir.write(QStringLiteral("release/updateconfig.json.bak"), record));
    // An empty answer means the record is accepted; otherwise it holds the reason.
    const QString refusal = refuseVersionRecord(path, QStringLiteral("2.0.0"));
    if (why.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.contains(why), qPrintable(refusal));
}

// An installation the user cannot write to can never take the update: instead of the question at
// every start (and a failure after "确定"), the user is told once per version why, and the
// reason is logged; once the installation can be written to, the question comes again.
void TestUpdateCheck::readOnlyInstallationSaysOnceWhy() {
    // Points the configuration home at an empty folder, so the run starts with nothing remembered
    // there and leaves the real one untouched.
    QTemporaryDir config;
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QVERIFY(m_programDir.write(QStringLiteral("updateconfig.json"), R"({"VerSion":"1.0"})"));
    publish({{"VerSion", "1.1"}, {"x64OssRoot", "rel"}, {"UpdateExeName", "update"}});
    // Noted before the write bits go, for the guard and for the last part of the test.
    const QFile::Permissions writable = QFileInfo(m_programDir.path()).permissions();
    // Reading and entering stay allowed, so the reminder can still be read while no file can be
    // created in the folder.
    QVERIFY(QFile::setPermissions(m_programDir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                           QFile::ExeGroup | QFile::ReadOther |
                                                           QFile::ExeOther));
    // Runs on every way out, early returns from QVERIFY included. Without it the folder would stay
    // unwritable when its own removal is due, and the changed variable would outlive the test. A
    // null previousConfig means the variable was not set, so it is unset rather than left empty.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(m_programDir.path(), writable);
        if (previousConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfig);
    });
    LogCapture log;
    DialogSeam::MessageRecorder messages{QMessageBox::Ok};
    QString root, version, updater;
    // Three starts on three days give one message. The Ok that closes it is no acceptance, so the
    // check answers false.
    for (int day = 0; day < 3; ++day)
        QVERIFY(!CheckForUpdate(root, version, updater, kToday.addDays(day), *m_backend));
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.first().title, QStringLiteral("提示"));
    QCOMPARE(messages.messages.first().text,
             QStringLiteral("有新版本，但程序文件夹不可写入，无法安装更新：") + m_programDir.path());
    QVERIFY2(!log.linesStartingWith("the update cannot be installed:").isEmpty(),
             qPrintable(log.lines().join('\n')));
    QCOMPARE(readFile(reminderPath()), QByteArray(R"({"VerSion":"1.0"})"));

    // A newer version is told of once more.
    publish({{"VerSion", "1.2"}, {"x64OssRoot", "rel"}, {"UpdateExeName", "update"}});
    // Two more starts with 1.2 add one message: the count goes from 1 to 2.
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    QVERIFY(!CheckForUpdate(root, version, updater, kToday, *m_backend));
    QCOMPARE(messages.messages.size(), 2);

    // Writable again: the question.
    QVERIFY(QFile::setPermissions(m_programDir.path(), writable));
    // Having been told about 1.2 does not suppress the question once the folder can be written to,
    // and the Ok now counts as acceptance.
    QVERIFY(CheckForUpdate(root, version, updater, kToday, *m_backend));
    QCOMPARE(messages.messages.size(), 3);
    QCOMPARE(messages.messages.last().text, QStringLiteral("有新版本，是否更新！"));
}

// The checks work with message boxes, so the test runs under a full application object.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
