#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>

class DBUtils;

// The update check at start-up: the installed version and reminder date in
// <program folder>/updateconfig.json, the backend's newest release, and the user's answer.

// What updateconfig.json says; a missing, unreadable or unparsable file says nothing.
struct UpdateReminder {
    QDate remindFrom;         // no update is offered before this day; invalid = no reminder
    QString installedVersion; // "" when none is recorded
};
UpdateReminder readUpdateReminder(const QString &path);

// Why the version record a release brings cannot be installed ("" when it can): it must be a JSON
// object whose "VerSion" is `version`, the version the release was offered as, so that once
// installed it says truly what is installed and the update is not offered again.
QString refuseVersionRecord(const QString &path, const QString &version);

// The reminder file's exact content: the two keys, indented by four blanks.
QByteArray updateReminderJson(const QDate &remindFrom, const QString &installedVersion);

// What the check does with the backend's version before anyone is asked.
enum class UpdateOffer {
    NoNewVersion, // none announced, or the installed one
    Postponed,    // a new version, but the reminder date has not come (and is at most 7 days ahead)
    Ask,
};
UpdateOffer decideUpdateOffer(const UpdateReminder &reminder, const QString &newVersion, const QDate &today);

enum class UpdateAnswer { Update, Cancel, Postpone };
// The question "有新版本，是否更新！" with "确定", "取消" and "7日内不提醒"; it has no Escape button.
UpdateAnswer askForUpdate();

// True the first time the user is to hear that `version` cannot be installed into `folder` (an
// installation they cannot write to), and remembers it in `noticeFile`, a file of the user's own:
// the installation itself cannot keep it. False once told, and when it cannot be remembered
// (better silence at each start than the same message at each start).
bool firstNoticeOf(const QString &noticeFile, const QString &folder, const QString &version);
// <the user's configuration folder>/TarnwickCAD/update-notices.json
QString updateNoticePath();

// The organisation the release is asked for, and the fixed cookie the request carries.
extern const char kUpdateOrganisation[];
QString updateServiceCookie();

// True when the backend announces a version other than the installed one, no reminder date
// holds it back and the user chooses "确定". The three texts are filled as soon as a new
// version is known (also when the answer is false). "7日内不提醒" writes the reminder file. An
// installation the user cannot write to asks nothing: the user is told once why the version
// cannot be installed.
bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName);
// The same for a given day, against a given backend client (tests).
bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName, const QDate &today,
                    DBUtils &backend);
