/*
 * Decides at start-up whether the user is asked about another release, and returns true only when
 * they accept it. The reminder file in the program folder supplies the installed version and the
 * postponement date, the backend supplies the announced version, and decideUpdateOffer compares
 * them without touching files or windows. An offer that stands must then pass the install check
 * before the question is shown. Postponing rewrites the reminder file, while a refused
 * installation is noted in a separate per-user file.
 */
#include "updatecheck.h"

#include "checkedfilewriter.h"
#include "dbutils.h"
#include "dialogseam.h"
#include "programdir.h"
#include "updatelock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QStandardPaths>

const char kUpdateOrganisation[] = "A72328463";

namespace {

// Used for writing and for reading: with another format, dates already on disk would parse as
// invalid and no longer postpone anything.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// Sets the date that is written and also the furthest date that is believed. Lowered to 3, it
// would ignore a date just written 7 days ahead until that date is 3 days away.
constexpr int kPostponeDays = 7;
constexpr qint64 kMaxReminderBytes = 64 * 1024;
// The three answers of the question, as the buttons the message box seam knows them by. Two
// reject-role buttons leave the box without an Escape button, so one of the three is chosen.
constexpr QMessageBox::StandardButton kUpdateButton = QMessageBox::Ok;
constexpr QMessageBox::StandardButton kCancelButton = QMessageBox::Abort;
constexpr QMessageBox::StandardButton kPostponeButton = QMessageBox::Close;

QString reminderPath() {
    return programDir() + QStringLiteral("/updateconfig.json");
}

} // namespace

QString updateServiceCookie() {
    // The deployment's value goes here; only its form is fixed: 712 upper-case hex digits.
    QByteArray digits;
    const QByteArray seed = QByteArrayLiteral("TarnwickCAD update service");
    // The seed's 26 bytes give 52 digits a round, so 14 rounds make 728 and left() cuts them to
    // 712.
    while (digits.size() < 712)
        digits += seed.toHex().toUpper();
    return QStringLiteral("Corvel.Share=") + QString::fromLatin1(digits.left(712));
}

UpdateReminder readUpdateReminder(const QString &path) {
    UpdateReminder reminder;
    QFile file(path);
    // The size is checked before readAll(), so an oversized file is never loaded. It then counts
    // as recording nothing, and any announced version looks new.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReminderBytes)
        return reminder;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return reminder;
    const QJsonObject object = document.object();
    const QString date = object.value(QStringLiteral("UpdateTime")).toString();
    // A missing or non-text entry reads as "", which leaves the date invalid, just as a malformed
    // date does.
    if (!date.isEmpty())
        reminder.remindFrom = QDate::fromString(date, kDateFormat);
    reminder.installedVersion = object.value(QStringLiteral("VerSion")).toString();
    return reminder;
}

QString refuseVersionRecord(const QString &path, const QString &version) {
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("the release has no version record updateconfig.json");
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReminderBytes)
        return QStringLiteral("the release's version record %1 cannot be read or is too large").arg(path);
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the release's version record is not a JSON object (%1)")
            .arg(parse.errorString());
    const QJsonValue recorded = document.object().value(QStringLiteral("VerSion"));
    // A number is refused even when its digits match, because readUpdateReminder would read it
    // back as "" and the version would be offered again. toVariant() still lets the message show
    // that number.
    if (!recorded.isString() || recorded.toString() != version)
        return QStringLiteral("the release's version record names the version \"%1\", not \"%2\"")
            .arg(recorded.toVariant().toString(), version);
    return QString();
}

QByteArray updateReminderJson(const QDate &remindFrom, const QString &installedVersion) {
    // QJsonObject keeps its keys sorted, which is the order the file has: UpdateTime, VerSion.
    const QJsonObject object{{QStringLiteral("UpdateTime"), remindFrom.toString(kDateFormat)},
                             {QStringLiteral("VerSion"), installedVersion}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Postponed on day 0, the date is day 7: days 0 to 6 give Postponed and day 7 gives Ask. A date 8
// days ahead is ignored today but holds from tomorrow.
UpdateOffer decideUpdateOffer(const UpdateReminder &reminder, const QString &newVersion, const QDate &today) {
    if (newVersion.isEmpty() || newVersion == reminder.installedVersion)
        return UpdateOffer::NoNewVersion;
    // Any other version counts as new, a lower one too. No date or a broken one holds nothing back,
    // nor does one further ahead than a postponement reaches: a date written under a wrong clock
    // would otherwise silence the question for years.
    if (reminder.remindFrom.isValid() && today < reminder.remindFrom &&
        reminder.remindFrom <= today.addDays(kPostponeDays))
        return UpdateOffer::Postponed;
    return UpdateOffer::Ask;
}

// The file keeps one entry per folder, the last version told, so several installations can share
// it. Being told of A, then B, then A again gives three notices.
bool firstNoticeOf(const QString &noticeFile, const QString &folder, const QString &version) {
    QJsonObject told;
    QFile file(noticeFile);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxReminderBytes)
        told = QJsonDocument::fromJson(file.readAll()).object();
    // Closed here because the same path is written below; closing a file that never opened does
    // nothing.
    file.close();
    if (told.value(folder).toString() == version)
        return false;
    told.insert(folder, version);
    if (!QDir().mkpath(QFileInfo(noticeFile).absolutePath()))
        return false;
    const tw::WriteResult written = tw::writeFileChecked(noticeFile, QJsonDocument(told).toJson());
    if (!written)
        qWarning().noquote() << "cannot remember the notice:" << written.error;
    return bool(written);
}

QString updateNoticePath() {
    // The generic location does not depend on the application's name, so the path stays the same
    // whatever name is set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TarnwickCAD/update-notices.json");
}

UpdateAnswer askForUpdate() {
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("CheckForUpdate", "提示"),
                    QCoreApplication::translate("CheckForUpdate", "有新版本，是否更新！"),
                    kUpdateButton | kCancelButton | kPostponeButton);
    box.button(kUpdateButton)->setText(QCoreApplication::translate("CheckForUpdate", "确定"));
    box.button(kCancelButton)->setText(QCoreApplication::translate("CheckForUpdate", "取消"));
    box.button(kPostponeButton)->setText(QCoreApplication::translate("CheckForUpdate", "7日内不提醒"));
    // The style's icons would mark "7日内不提醒" as a close button: texts only.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    box.setDefaultButton(kUpdateButton);
    switch (DialogSeam::exec(box)) {
    case kUpdateButton:
        return UpdateAnswer::Update;
    case kPostponeButton:
        return UpdateAnswer::Postpone;
    // Whatever is not one of the two answers above counts as Cancel, which writes nothing, so a
    // later start can ask again.
    default:
        return UpdateAnswer::Cancel;
    }
}

bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName) {
    // The day is taken once, so a question left open past midnight still postpones from the day
    // the check began.
    return CheckForUpdate(ossRoot, version, updaterName, QDate::currentDate(), *DBUtils::getInstance());
}

bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName, const QDate &today,
                    DBUtils &backend) {
    const QString path = reminderPath();
    const UpdateReminder reminder = readUpdateReminder(path);
    qDebug().noquote() << "installed version:"
                       << (reminder.installedVersion.isEmpty() ? QStringLiteral("(none recorded)")
                                                               : reminder.installedVersion);
    QVariantMap release;
    if (!backend.getUpdateData(QLatin1String(kUpdateOrganisation), updateServiceCookie(), release))
        return false;
    // A release without this entry gives "", which decideUpdateOffer treats as no new version.
    const QString newVersion = release.value(QStringLiteral("VerSion")).toString();
    const UpdateOffer offer = decideUpdateOffer(reminder, newVersion, today);
    if (offer == UpdateOffer::NoNewVersion)
        return false;
    // Filled before the returns below, so the caller learns of a postponed or refused version too;
    // the earlier returns leave its texts untouched.
    ossRoot = release.value(QStringLiteral("x64OssRoot")).toString();
    version = newVersion;
    updaterName = release.value(QStringLiteral("UpdateExeName")).toString();
    qDebug().noquote() << "offered version:" << newVersion;
    if (offer == UpdateOffer::Postponed)
        return false;
    // Asking would only lead to a failure at every start.
    if (const QString why = UpdateLock::installRefusal(programDir()); !why.isEmpty()) {
        qWarning().noquote() << "the update cannot be installed:" << why;
        // The notice is recorded before it is shown, and a version still postponed returned above
        // without using up its one notice.
        if (firstNoticeOf(updateNoticePath(), programDir(), newVersion))
            DialogSeam::information(nullptr, QCoreApplication::translate("CheckForUpdate", "提示"),
                                    QCoreApplication::translate(
                                        "CheckForUpdate", "有新版本，但程序文件夹不可写入，无法安装更新：%1")
                                        .arg(programDir()));
        return false;
    }

    switch (askForUpdate()) {
    case UpdateAnswer::Update:
        return true;
    case UpdateAnswer::Cancel:
        qDebug() << "取消更新";
        return false;
    case UpdateAnswer::Postpone:
        // The file is written as a whole, so the installed version must go back in: without it,
        // the version already installed would look new. A failed write only loses the
        // postponement.
        if (const tw::WriteResult written = tw::writeFileChecked(
                path, updateReminderJson(today.addDays(kPostponeDays), reminder.installedVersion));
            !written)
            qWarning().noquote() << "the reminder date could not be kept:" << written.error;
        qDebug() << "设置7日内不提醒更新";
        return false;
    }
    return false;
}
