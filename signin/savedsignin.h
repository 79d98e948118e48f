#pragma once

#include "loginrecord.h"

#include <QByteArray>
#include <QString>

// The saved sign-in: "./testConfig.js" in the current working directory, five lines
// "cookie:", "userid:", "organid:", "username:", "tenantid:" each ended by "\n", scrambled
// with encodeStateText and the state key.
extern const char *const kSavedSignInFile;

// The plain five-line text of a sign-in; a line break inside a value is written as a blank.
QString savedSignInText(const QString &cookie, const LoginRecord &record);

// Applies the lines of a descrambled saved sign-in to `record`. A line that begins with one of
// the tags cookie:, userid:, organid:, username:, tenantid: sets that field to the rest of the
// line, whatever it holds (a user name holding "cookie:" stays a user name). A line without a
// leading tag changes nothing, so a field the file does not carry keeps its value.
// Returns whether a line carried the cookie.
bool applySavedSignInLines(const QString &plain, LoginRecord &record);

// A cookie the program accepts from the page or a file: non-empty, at most 4096 characters,
// printable ASCII only (no CR, LF or NUL that could end a header early).
bool isAcceptableCookie(const QString &cookie);

// The saved sign-in file as read, when it may be trusted: a regular file (no link) owned by the
// effective user that neither its group nor others may write. A file planted by another user in
// a shared working folder would otherwise sign the program into the planter's account, and every
// cloud save would go there.
struct SavedSignInFile {
    enum Status { Missing, Refused, Read };
    Status status = Missing;
    QByteArray bytes;
    QString reason; // why it was refused
};
SavedSignInFile readSavedSignInFile(const QString &path);

// Replaces `path` with `text` (UTF-8) through the checked writer, readable and writable by the
// owner only. On failure (logged) the previous file stays as it was.
bool writeOwnerOnlyFile(const QString &path, const QString &text);
