/*
 * Decides whether a cloud request may go ahead and builds the address of the help page. Both take
 * a non-empty cookie to mean a signed-in user. The functions keep no state: the caller reads the
 * installation flag and passes it to the gate.
 */
#include "cloudgate.h"

#include "programdir.h"
#include "userinfo.h"

#include <QSettings>
#include <QUrlQuery>

namespace {
const char *const kFrom = "TarnwickCAD_V3.3.1";
}

CloudGate cloudGateFor(const QString &cookie, bool packageInstallation) {
    // The cookie is tested first, so a signed-in user proceeds on a package installation too.
    if (!cookie.isEmpty())
        return CloudGate::Proceed;
    return packageInstallation ? CloudGate::OfferDownload : CloudGate::Refuse;
}

bool isPackageInstallation() {
    const QSettings pack(programDir() + QStringLiteral("/pack.ini"), QSettings::IniFormat);
    return pack.value(QStringLiteral("IS3DPACK/is3dpack"), false).toBool();
}

QUrl helpPageUrl(const QString &base, const UserInfo &user) {
    QUrl url(base, QUrl::TolerantMode);
    // Starts from the query already in the base address, so its parameters survive setQuery below,
    // which replaces the whole query.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("device"), QStringLiteral("pc"));
    query.addQueryItem(QStringLiteral("from"), QString::fromLatin1(kFrom));
    const bool signedIn = !user.getCookie().isEmpty();
    query.addQueryItem(QStringLiteral("queue"), signedIn ? QStringLiteral("13") : QStringLiteral("3"));
    if (signedIn) {
        // Names may hold "&", "=", "+" or "#": each value is encoded whole, so none of them can
        // end the value or add a parameter of its own.
        const auto encoded = [](const QString &value) {
            // For example, "A&B" becomes "A%26B".
            return QString::fromLatin1(QUrl::toPercentEncoding(value));
        };
        query.addQueryItem(QStringLiteral("vid"), encoded(user.getUserId()));
        query.addQueryItem(QStringLiteral("phone_number"), QString());
        query.addQueryItem(QStringLiteral("nickname"), encoded(user.getUserName()));
    }
    url.setQuery(query);
    return url;
}
