/*
 * Confines a web page to one origin: each navigation is compared with the origin given at
 * construction and refused unless scheme, host and port agree. Requests for a new window get no
 * page. The configured address is put together here as well.
 */
#include "signinpage.h"

#include "configfile.h"

#include <QDebug>

SignInPage::SignInPage(QWebEngineProfile *profile, const QUrl &allowedOrigin, QObject *parent)
    : QWebEnginePage(profile, parent), m_origin(allowedOrigin) {}

QUrl SignInPage::configuredUrl() {
    const QString host = QString::fromUtf8(GetJsonValue(ReadConfigFile(), "SignInPage", "Url"));
    if (host.isEmpty())
        return {};
    // The configured value must bring its own scheme, as only path and query are appended; without
    // http or https the result fails isSameOrigin.
    return QUrl(host + QStringLiteral("/login?needOperation=false"));
}

bool SignInPage::isSameOrigin(const QUrl &url, const QUrl &origin) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !origin.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // A missing port stands for the scheme's default, so an https address without a port matches
    // the same host with port 443.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == origin.scheme().toLower() && !url.host().isEmpty() &&
           url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == origin.port(defaultPort);
}

bool SignInPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    if (isSameOrigin(url, m_origin))
        return true;
    // Only the origin is logged: a query may carry a token.
    qDebug().noquote() << "sign-in window: refused navigation"
                       << (isMainFrame ? "" : "of a frame ") + QStringLiteral("to")
                       << url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                       QUrl::RemoveFragment)
                              .toString();
    return false;
}

QWebEnginePage *SignInPage::createWindow(WebWindowType) {
    return nullptr;
}
