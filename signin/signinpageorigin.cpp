#include "signinpageaddress.h"

// Apart from the address in config.txt: the web module checks every navigation with this alone.
namespace SignInPageAddress {

bool isSameOrigin(const QUrl &url, const QUrl &origin) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !origin.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == origin.scheme().toLower() && !url.host().isEmpty() &&
           url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == origin.port(defaultPort);
}

} // namespace SignInPageAddress
