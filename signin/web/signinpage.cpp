/*
 * Keeps a web page on the origin it was constructed with: a navigation that fails the shared
 * same-origin test is logged and refused, whichever frame asked for it.
 */
#include "signinpage.h"

#include "signinpageaddress.h"

#include <QDebug>

SignInPage::SignInPage(QWebEngineProfile *profile, const QUrl &allowedOrigin, QObject *parent)
    : QWebEnginePage(profile, parent), m_origin(allowedOrigin) {}

bool SignInPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    if (SignInPageAddress::isSameOrigin(url, m_origin))
        return true;
    // Only the origin is logged: a query may carry a token.
    qDebug().noquote() << "sign-in window: refused navigation"
                       << (isMainFrame ? "" : "of a frame ") + QStringLiteral("to")
                       << url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                       QUrl::RemoveFragment)
                              .toString();
    return false;
}

// Given no page, the engine drops the request of a link or script for a new window.
QWebEnginePage *SignInPage::createWindow(WebWindowType) {
    return nullptr;
}
