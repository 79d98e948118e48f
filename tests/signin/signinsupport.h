#pragma once

#include "testbed.h"

#include <QJsonObject>
#include <QString>

// Shared by the sign-in tests: sessions of the testbed's platform, the saved sign-in as it lies
// on disk, and a fresh program start that reads it.

// Logs in on the testbed's sign-in service; the session cookie it issued, or empty.
QString testbedSignIn(const Testbed &testbed, const QString &user, const QString &password);
// Creates or replaces a backend session (cookie, userId, organId, username, tenantId, deptId).
bool putSession(const Testbed &testbed, const QJsonObject &session);
// The descrambled text of <folder>/testConfig.js; empty when there is none.
QString savedSignInPlainText(const QString &folder);
// Writes raw bytes as <folder>/testConfig.js.
bool writeSavedSignIn(const QString &folder, const QByteArray &bytes);
// Starts the program's sign-in state afresh in a new process whose working folder is `folder`
// (the saved sign-in is read as at start-up) and returns what it ended with: isLogin, orgId,
// userId, userName, cookie, tenantId, shown (showMainFormSig count), boxes (message boxes).
QJsonObject freshStart(const QString &folder);
