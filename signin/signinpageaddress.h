#pragma once

#include <QUrl>

// Where the sign-in page is and which addresses belong to it.
namespace SignInPageAddress {

// The sign-in page's address: the configured sign-in host ("SignInPage"/"Url" in config.txt)
// with "/login?needOperation=false"; empty when the host is not configured.
QUrl configured();
// Whether `url` has the same scheme, host and port as `origin` (http or https only).
bool isSameOrigin(const QUrl &url, const QUrl &origin);

} // namespace SignInPageAddress
