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

// The organisation the release is asked for, and the fixed cookie the request carries.
extern const char kUpdateOrganisation[];
QString updateServiceCookie();

// True when the backend announces a version other than the installed one, no reminder date
// holds it back and the user chooses "确定". The three texts are filled as soon as a new
// version is known (also when the answer is false). "7日内不提醒" writes the reminder file.
bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName);
// The same for a given day, against a given backend client (tests).
bool CheckForUpdate(QString &ossRoot, QString &version, QString &updaterName, const QDate &today,
                    DBUtils &backend);
