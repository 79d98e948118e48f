#pragma once

#include <QString>
#include <QUrl>

class UserInfo;

// What a cloud request from the title bar may do, from the sign-in cookie and whether pack.ini
// marks a package installation (whose launcher cannot sign in): go ahead, offer the launcher's
// download page, or refuse with an error.
enum class CloudGate { Proceed, OfferDownload, Refuse };
CloudGate cloudGateFor(const QString &cookie, bool packageInstallation);

// "IS3DPACK/is3dpack" of <program folder>/pack.ini; false when the file or the key is missing.
bool isPackageInstallation();

// The customer-service page: `base` with the query of the signed-in user (id and name encoded),
// or the anonymous query when `user` holds no cookie.
QUrl helpPageUrl(const QString &base, const UserInfo &user);
