/*
 * Checks what the title bar's cloud, help, settings and new-file buttons do under different
 * sign-in states and configurations. Each row starts from a freshly written config.txt, no
 * pack.ini and a cleared global user, then sets its own state before it builds a bar and triggers
 * the button. Results are read from three places: the addresses handed to the replaced launcher,
 * the recorded message boxes and the bar's signals. Cleanup puts the earlier launcher back and
 * clears the user again, since both are shared by the whole process.
 */
#include "cloudgate.h"
#include "configfile.h"
#include "dialogseam.h"
#include "testprogramdir.h"
#include "urllauncher.h"
#include "userinfo.h"
#include "veduduwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

// QtTest stores column values as QVariant, so this enum must be declared as a metatype before it
// can serve as a column.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The title bar's document and cloud buttons: the cloud gates (cookie and pack.ini), the help
// link with the signed-in user, and the buttons that only ask the main window.
class TestTitleBarButtons : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cloudGates_data();
    void cloudGates();
    void helpLink_data();
    void helpLink();
    void helpWithoutABrowserTellsTheUser_data();
    void helpWithoutABrowserTellsTheUser();
    void buttonsAskTheMainWindow_data();
    void buttonsAskTheMainWindow();

  private:
    bool writeConfig(const QString &help);

    TestProgramDir m_dir;
    // Addresses passed to the launcher during the current row, in order; no browser is started for
    // them.
    QList<QUrl> m_opened;
    // The launcher that was in place before init() replaced it. A test that sets its own launcher
    // ignores the returned one, so this still holds the original when cleanup() runs.
    UrlLauncher::Launcher m_previousLauncher;
};

namespace {
const QString kAppLoad = QStringLiteral("http://127.0.0.1:9/download");
const QString kHelp = QStringLiteral("http://127.0.0.1:9/help");

// Joins icon, title and text so that one comparison covers the whole box. The icon is its enum
// number: 3 is Critical and 4 is Question, hence the "3|" and "4|" prefixes in the rows.
QString boxSummary(const DialogSeam::MessageRequest &box) {
    return QString::number(int(box.icon)) + QLatin1Char('|') + box.title + QLatin1Char('|') + box.text;
}
} // namespace

// Only the help address varies; the download address stays fixed. The result is returned, not
// verified here, because QVERIFY would leave only this helper and let the calling test carry on.
bool TestTitleBarButtons::writeConfig(const QString &help) {
    const QJsonObject config{{"AppLoad", QJsonObject{{"Url", kAppLoad}}}, {"Help", QJsonObject{{"Url", help}}}};
    const QString text = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
    return m_dir.write("config.txt", encodeStateText(text, QString::fromLatin1(kStateKey)).toLatin1());
}

void TestTitleBarButtons::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestTitleBarButtons::init() {
    // Written again for every row, because the help rows replace the file with their own address.
    QVERIFY(writeConfig(kHelp));
    m_opened.clear();
    m_previousLauncher = UrlLauncher::setLauncher([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    g_userInfo.clear();
    // Rows with an empty pack column expect no file, so one left by an earlier row would change
    // their outcome.
    QFile::remove(m_dir.filePath("pack.ini"));
}

// Runs after failed rows too. The launcher lambdas capture this object, so they must not stay
// installed once it is gone.
void TestTitleBarButtons::cleanup() {
    UrlLauncher::setLauncher(m_previousLauncher);
    g_userInfo.clear();
}

void TestTitleBarButtons::cloudGates_data() {
    QTest::addColumn<QString>("entry"); // "open" or "save"
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("pack"); // pack.ini content, "" = no file
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("box");   // "" = none
    QTest::addColumn<bool>("download"); // the download page was opened
    QTest::addColumn<bool>("signal");

    const QString packed = QStringLiteral("[IS3DPACK]\nis3dpack=true\n");
    const QString unpacked = QStringLiteral("[IS3DPACK]\nis3dpack=false\n");
    const QString openError =
        "3|错误提示|检测您当前是未登录状态,请先登录账户或者注册账户并且登录，才能支持打开云端功能！";
    const QString saveError =
        "3|错误提示|检测您当前是未登录状态,请先登录账户或者注册账户并且登录，才能支持云端文件保存功能！";
    const QString openOffer =
        "4|提示|此版本登陆器不支持打开云端功能，若需要使用打开云端功能，请点击“确定”按钮，将会跳转到"
        "登陆器下载页面，请下载安装！";
    const QString saveOffer =
        "4|提示|此版本登陆器不支持云端文件保存功能，若需要使用云端保存功能，请点击“确定”按钮，将会"
        "跳转到登陆器下载页面，请下载安装！";
    const auto ok = QMessageBox::Ok;
    const auto cancel = QMessageBox::Cancel;
    // clang-format off
    QTest::newRow("open, signed in") << "open" << "SESSION=x" << "" << ok << "" << false << true;
    // The cookie is decisive: with one, the request signal goes out even when pack.ini marks a
    // package. Without one, is3dpack=true leads to the download offer, and a false value or no
    // file leads to the sign-in error.
    QTest::newRow("save, signed in, package") << "save" << "SESSION=x" << packed << ok << "" << false << true;
    QTest::newRow("open, no cookie") << "open" << "" << "" << ok << openError << false << false;
    QTest::newRow("save, no cookie, not a package") << "save" << "" << unpacked << ok << saveError << false << false;
    QTest::newRow("open, package, accepted") << "open" << "" << packed << ok << openOffer << true << false;
    QTest::newRow("save, package, accepted") << "save" << "" << packed << ok << saveOffer << true << false;
    // Same state as the row above, but the answer is Cancel: the offer is shown once and the
    // download page stays closed.
    QTest::newRow("save, package, cancelled") << "save" << "" << packed << cancel << saveOffer << false << false;
    // clang-format on
}

void TestTitleBarButtons::cloudGates() {
    QFETCH(QString, entry);
    QFETCH(QString, cookie);
    QFETCH(QString, pack);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, box);
    QFETCH(bool, download);
    QFETCH(bool, signal);
    if (!pack.isEmpty())
        QVERIFY(m_dir.write("pack.ini", pack.toUtf8()));
    g_userInfo.cookie = cookie;
    VedUDUWindow bar(nullptr, DrawWidgetGetter());
    QSignalSpy opened(&bar, &VedUDUWindow::openCloudFileDialog);
    QSignalSpy saved(&bar, &VedUDUWindow::Save2CloudSig);
    DialogSeam::MessageRecorder boxes(answer);

    // Reached through the open and save menus, as the user does.
    const QString caption = entry == "open" ? QStringLiteral("打开云端文件") : QStringLiteral("保存到云端");
    QAction *action = nullptr;
    // Captions are compared in full, so the File menu's similar "保存云端(Alt+Shift+S)" does not match
    // "保存到云端".
    for (QAction *candidate : bar.findChildren<QAction *>())
        if (candidate->text() == caption)
            action = candidate;
    QVERIFY(action);
    action->trigger();

    QCOMPARE(boxes.messages.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(boxSummary(boxes.messages.first()), box);
    QCOMPARE(m_opened, download ? QList<QUrl>{QUrl(kAppLoad)} : QList<QUrl>{});
    QCOMPARE((entry == "open" ? opened : saved).size(), signal ? 1 : 0);
    // The opposite signal must stay silent in every row, so that an open is never taken for a
    // save.
    QCOMPARE((entry == "open" ? saved : opened).size(), 0);
}

void TestTitleBarButtons::helpLink_data() {
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("query"); // decoded items, "key=value" joined by " "

    // User id and name are set here as well, yet the link carries neither: the empty cookie alone
    // leaves out the user items and selects queue 3 in place of 13.
    QTest::newRow("not signed in") << ""
                                   << "u1"
                                   << "Li"
                                   << "device=pc from=TarnwickCAD_V3.3.1 queue=3";
    QTest::newRow("signed in")
        << "SESSION=x"
        << "u1"
        << "Li"
        << "device=pc from=TarnwickCAD_V3.3.1 queue=13 vid=u1 phone_number= nickname=Li";
    // Characters that would end a value or add a parameter stay inside the name.
    QTest::newRow("hostile name") << "SESSION=x"
                                  << "u 1#"
                                  << "李&queue=1+x"
                                  << "device=pc from=TarnwickCAD_V3.3.1 queue=13 vid=u 1# phone_number= "
                                     "nickname=李&queue=1+x";
}

void TestTitleBarButtons::helpLink() {
    QFETCH(QString, cookie);
    QFETCH(QString, userId);
    QFETCH(QString, userName);
    QFETCH(QString, query);
    g_userInfo.cookie = cookie;
    g_userInfo.userId = userId;
    g_userInfo.userName = userName;
    VedUDUWindow bar(nullptr, DrawWidgetGetter());
    bar.findChild<QAbstractButton *>("pushButton_help")->click();
    QCOMPARE(m_opened.size(), 1);
    const QUrl url = m_opened.first();
    QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), kHelp);
    QStringList items;
    // Items are split first and decoded afterwards. Had the name "李&queue=1+x" been put in
    // unescaped, its "&" would yield a separate item "queue=1+x" and the joined text would hold
    // another space.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        items << key + QLatin1Char('=') + value;
    QCOMPARE(items.join(' '), query);
}

void TestTitleBarButtons::helpWithoutABrowserTellsTheUser_data() {
    QTest::addColumn<QString>("help"); // the configured address
    QTest::addColumn<bool>("handedToBrowser");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("无法打开客服页面：配置的客服地址不是网页地址。");
    QTest::newRow("no browser") << kHelp << true << QStringLiteral("无法打开浏览器，请在浏览器中访问客服页面：\n") + kHelp;
    QTest::newRow("none configured") << QString() << false << QStringLiteral("无法打开客服页面：未配置客服地址。");
    // Refused addresses are never offered as pages to visit.
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false << refused;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false << refused;
    QTest::newRow("another scheme") << QStringLiteral("ftp://127.0.0.1/help") << false << refused;
    QTest::newRow("no scheme") << QStringLiteral("www.example.com/help") << false << refused;
    QTest::newRow("no host") << QStringLiteral("https:///help") << false << refused;
}

void TestTitleBarButtons::helpWithoutABrowserTellsTheUser() {
    QFETCH(QString, help);
    QFETCH(bool, handedToBrowser);
    QFETCH(QString, text);
    // Replaces the configuration from init() and must come before the click that needs the
    // address.
    QVERIFY(writeConfig(help));
    // A signed-in user is set so that the exact text comparison also shows that the box names the
    // plain help address, without the user items that helpLink() finds in the opened one.
    g_userInfo.cookie = QStringLiteral("SESSION=secret");
    g_userInfo.userId = QStringLiteral("u1");
    UrlLauncher::setLauncher([this](const QUrl &url) {
        m_opened << url;
        return false; // no browser could be started
    });
    DialogSeam::MessageRecorder boxes;
    VedUDUWindow bar(nullptr, DrawWidgetGetter());
    bar.findChild<QAbstractButton *>("pushButton_help")->click();
    // A refused address must not reach the launcher at all; only the row with a web address gets
    // as far as a failed start.
    QCOMPARE(m_opened.size(), handedToBrowser ? 1 : 0);
    QCOMPARE(boxes.messages.size(), 1);
    QCOMPARE(boxes.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.messages.first().text, text);
}

void TestTitleBarButtons::buttonsAskTheMainWindow_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("signal");
    QTest::newRow("设置") << "pushButton_setting"
                          << "openSetFormSig()";
    QTest::newRow("新建") << "pushButton_New"
                          << "newFileSig()";
}

void TestTitleBarButtons::buttonsAskTheMainWindow() {
    QFETCH(QString, button);
    QFETCH(QString, signal);
    VedUDUWindow bar(nullptr, DrawWidgetGetter());
    // The leading "2" is what the SIGNAL() macro puts before a signature, so "newFileSig()"
    // becomes "2newFileSig()", the form QSignalSpy expects as a string.
    QSignalSpy spy(&bar, ("2" + signal).toLatin1().constData());
    bar.findChild<QAbstractButton *>(button)->click();
    QCOMPARE(spy.size(), 1);
    // No drawing open: print and save do nothing and ask nothing.
    DialogSeam::MessageRecorder boxes;
    bar.findChild<QAbstractButton *>("pushButton_print")->click();
    // The slot is called directly, because a mouse press on this button opens its menu and does
    // not produce a click.
    bar.on_toolButton_save_clicked();
    QCOMPARE(boxes.messages.size(), 0);
}

QTEST_MAIN(TestTitleBarButtons)
#include "tst_titlebarbuttons.moc"
