/*
 * Converts a sign-in to and from tagged lines of plain text, judges cookies and writes the
 * owner-only file. Writing and reading share kTags, so a field has the same tag in both
 * directions.
 */
#include "savedsignin.h"

#include "checkedfilewriter.h"
#include "credentialtext.h"

#include <QDebug>

#include <iterator>

const char *const kSavedSignInFile = "./testConfig.js";

namespace {
constexpr int kMaxCookieLength = 4096;

struct Tag {
    QLatin1String text;
    QString LoginRecord::*field;
};
// The order here is the line order of the text and must match values[] in savedSignInText, which
// is paired with it by index.
const Tag kTags[] = {
    {QLatin1String("cookie:"), &LoginRecord::cookie},
    {QLatin1String("userid:"), &LoginRecord::userid},
    {QLatin1String("organid:"), &LoginRecord::organid},
    {QLatin1String("username:"), &LoginRecord::username},
    {QLatin1String("tenantid:"), &LoginRecord::tenantid},
};

// A value stays on its own line: a line break inside it would start a line of another field.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}
} // namespace

// The cookie is taken from its own parameter; record.cookie is not read.
QString savedSignInText(const QString &cookie, const LoginRecord &record) {
    const QString values[] = {cookie, record.userid, record.organid, record.username, record.tenantid};
    QString text;
    for (size_t i = 0; i < std::size(kTags); ++i)
        text += kTags[i].text + oneLine(values[i]) + QLatin1Char('\n');
    return text;
}

bool applySavedSignInLines(const QString &plain, LoginRecord &record) {
    bool hadCookie = false;
    const QStringList lines = plain.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &line : lines) {
        for (const Tag &tag : kTags) {
            if (!line.startsWith(tag.text))
                continue;
            const QString value = line.mid(tag.text.size());
            // A tag counts only at the start of a line, so a username of "a cookie:b" stays a
            // username. A tag with nothing after it still overwrites the field, with an empty
            // value.
            record.*tag.field = value;
            const bool isCookie = tag.field == &LoginRecord::cookie;
            // This becomes true for an empty cookie value too, so it says nothing about whether
            // isAcceptableCookie would pass it.
            hadCookie = hadCookie || isCookie;
            qDebug().noquote() << Q_FUNC_INFO << (isCookie ? redactSecret(value) : value);
            break;
        }
    }
    return hadCookie;
}

bool isAcceptableCookie(const QString &cookie) {
    return !cookie.isEmpty() && cookie.size() <= kMaxCookieLength && isSendableHeaderValue(cookie);
}

bool writeOwnerOnlyFile(const QString &path, const QString &text) {
    const tw::WriteResult written = tw::writeFileChecked(path, text.toUtf8(), 0600);
    if (!written)
        qWarning().noquote() << written.error;
    return written.ok;
}
