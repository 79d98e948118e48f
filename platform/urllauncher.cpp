#include "urllauncher.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace UrlLauncher {
namespace {
Launcher &installed() {
    static Launcher launcher;
    return launcher;
}

bool startDesktopHandler(const QUrl &url) {
    // One argument, no shell; a folder goes as its absolute path, which no handler takes for an
    // option.
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argument});
}

bool launch(const QUrl &url) {
    const bool started = installed() ? installed()(url) : startDesktopHandler(url);
    if (!started)
        qWarning() << "UrlLauncher: could not open" << url.toString();
    return started;
}
} // namespace

bool open(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    const bool webPage = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid() &&
                         !url.host().isEmpty();
    if (!webPage) {
        qWarning() << "UrlLauncher: not a web page, not opened:" << url.toString();
        return false;
    }
    return launch(url);
}

bool openFolder(const QString &path) {
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir()) {
        qWarning() << "UrlLauncher: not a folder, not opened:" << path;
        return false;
    }
    return launch(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

Launcher setLauncher(Launcher launcher) {
    std::swap(installed(), launcher);
    return launcher;
}

} // namespace UrlLauncher
