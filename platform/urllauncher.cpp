#include "urllauncher.h"

#include <QDebug>
#include <QProcess>

namespace UrlLauncher {
namespace {
Launcher &installed() {
    static Launcher launcher;
    return launcher;
}

bool startDesktopHandler(const QUrl &url) {
    // The URL travels as one argument: no shell sees it.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
} // namespace

bool open(const QUrl &url) {
    if (!url.isValid() || url.isEmpty()) {
        qWarning() << "UrlLauncher: not a URL:" << url.toString();
        return false;
    }
    const bool started = installed() ? installed()(url) : startDesktopHandler(url);
    if (!started)
        qWarning() << "UrlLauncher: could not open" << url.toString();
    return started;
}

Launcher setLauncher(Launcher launcher) {
    std::swap(installed(), launcher);
    return launcher;
}

} // namespace UrlLauncher
