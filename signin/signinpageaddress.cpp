/*
 * Builds the sign-in page's address by appending a fixed path and query to the configured host
 * value.
 */
#include "signinpageaddress.h"

#include "configfile.h"

namespace SignInPageAddress {

QUrl configured() {
    const QString host = QString::fromUtf8(GetJsonValue(ReadConfigFile(), "SignInPage", "Url"));
    if (host.isEmpty())
        return {};
    return QUrl(host + QStringLiteral("/login?needOperation=false"));
}

} // namespace SignInPageAddress
