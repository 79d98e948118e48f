#pragma once

#include "loginrecord.h"

#include <QString>

// The saved sign-in: "./testConfig.js" in the current working directory, five lines
// "cookie:", "userid:", "organid:", "username:", "tenantid:" each ended by "\n", scrambled
// with encodeStateText and the state key.
extern const char *const kSavedSignInFile;

// The plain five-line text of a sign-in.
QString savedSignInText(const QString &cookie, const LoginRecord &record);

// Applies the lines of a descrambled saved sign-in to `record`. Per line the first of the tags
// cookie:, userid:, organid:, username:, tenantid: (in this order, anywhere in the line) that it
// holds picks the field; every occurrence of that tag is removed and the rest is the value. A
// line without a tag changes nothing, so a field the file does not carry keeps its value.
// Returns whether a line carried the cookie.
bool applySavedSignInLines(const QString &plain, LoginRecord &record);

// A cookie the program accepts from the page or a file: non-empty, at most 4096 characters,
// printable ASCII only (no CR, LF or NUL that could end a header early).
bool isAcceptableCookie(const QString &cookie);

// Replaces `path` atomically with `text`, readable and writable by the owner only. On failure
// the previous file stays as it was.
bool writeOwnerOnlyFile(const QString &path, const QString &text);
