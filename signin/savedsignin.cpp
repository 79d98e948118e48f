/*
 * Turns a sign-in into tagged text lines and back, and guards the file that holds them. One table
 * of tags drives both directions, so the writer and the parser agree on the spelling of the tags.
 * Reading yields raw bytes with a status; unscrambling them, parsing the text and judging the
 * cookie are separate steps left to the caller.
 */
#include "savedsignin.h"

#include "checkedfilewriter.h"
#include "credentialtext.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

const char *const kSavedSignInFile = "./testConfig.js";

namespace {
constexpr int kMaxCookieLength = 4096;
constexpr qint64 kMaxSavedSignInBytes = 64 * 1024; // five short lines, scrambled

struct Tag {
    QLatin1String text;
    QString LoginRecord::*field;
};
// savedSignInText pairs entry i with its i-th value, so the order here is the order of the lines.
// No tag is the beginning of another, so a line matches one entry at most.
const Tag kTags[] = {
    {QLatin1String("cookie:"), &LoginRecord::cookie},
    {QLatin1String("userid:"), &LoginRecord::userid},
    {QLatin1String("organid:"), &LoginRecord::organid},
    {QLatin1String("username:"), &LoginRecord::username},
    {QLatin1String("tenantid:"), &LoginRecord::tenantid},
};

// A value stays on its own line: a line break inside it would start a line of another field.
QString oneLine(QString value) {
    // Each break character becomes its own blank, so "a\r\nb" is written with two blanks between a
    // and b.
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}
} // namespace

QString savedSignInText(const QString &cookie, const LoginRecord &record) {
    // Must stay in the order of kTags. The cookie comes from the argument; record.cookie is not
    // read.
    const QString values[] = {cookie, record.userid, record.organid, record.username, record.tenantid};
    QString text;
    for (size_t i = 0; i < std::size(kTags); ++i)
        text += kTags[i].text + oneLine(values[i]) + QLatin1Char('\n');
    return text;
}

bool applySavedSignInLines(const QString &plain, LoginRecord &record) {
    bool hadCookie = false;
    // The final "\n" leaves an empty last piece, which matches no tag and changes nothing.
    const QStringList lines = plain.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &line : lines) {
        for (const Tag &tag : kTags) {
            if (!line.startsWith(tag.text))
                continue;
            const QString value = line.mid(tag.text.size());
            // A repeated tag overwrites the earlier value, and a bare "userid:" empties the field.
            record.*tag.field = value;
            // A bare "cookie:" counts as carried too; whether the value is usable is for
            // isAcceptableCookie to say.
            const bool isCookie = tag.field == &LoginRecord::cookie;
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

SavedSignInFile readSavedSignInFile(const QString &path) {
    SavedSignInFile saved;
    const auto refuse = [&saved](const QString &reason) {
        saved.status = SavedSignInFile::Refused;
        saved.reason = reason;
        return saved;
    };
    // No link is followed and a FIFO does not block: what is opened is what is checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, since later calls may change errno.
        const int err = errno;
        if (err == ENOENT)
            return saved;
        return refuse(err == ELOOP ? QStringLiteral("it is a link") : QString::fromLocal8Bit(std::strerror(err)));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asked of the descriptor, not the path, so the answers stay true of the bytes read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("it is not a regular file"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to user %1, not to this one (%2)").arg(info.st_uid).arg(::geteuid()));
    // Mode 0664 is refused for its group write bit and reported as 0664; 0644 passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("others may write it (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    // The limit also keeps the size within int for the buffer below.
    if (info.st_size > kMaxSavedSignInBytes)
        return refuse(QStringLiteral("it is too large (%1 bytes)").arg(info.st_size));
    QByteArray bytes(int(info.st_size), Qt::Uninitialized);
    qint64 got = 0;
    // One read may deliver less than asked for, so reading goes on until the buffer is full or the
    // file ends early.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        got += n;
    }
    // Cuts off the uninitialized tail if the file shrank after its size was taken.
    bytes.truncate(int(got));
    saved.status = SavedSignInFile::Read;
    saved.bytes = bytes;
    return saved;
}
