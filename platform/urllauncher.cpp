#include "urllauncher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace UrlLauncher {
namespace {
Launcher &installed() {
    static Launcher launcher;
    return launcher;
}

QString handlerArgument(const QUrl &url) {
    // One argument, no shell; a folder goes as its absolute path, which no handler takes for an
    // option.
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

bool startDesktopHandler(const QUrl &url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {handlerArgument(url)});
}

// Runs the handler and watches it for a while: xdg-open ends with an error when it finds no
// browser, and most handlers end at once after handing the page over.
bool watchDesktopHandler(const QUrl &url, const std::function<void()> &failed) {
    const int kWatchMs = 15000;
    auto *handler = new QProcess(QCoreApplication::instance());
    handler->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    handler->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(handler, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), handler,
                     [handler, failed, url](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             qWarning() << "UrlLauncher: the desktop's handler could not open" << url.toString()
                                        << "exit code" << code;
                             failed();
                         }
                         handler->deleteLater();
                     });
    QTimer::singleShot(kWatchMs, handler, [handler] {
        // Still running: it shows the page (a browser started in the foreground). Let it go on
        // without this watch.
        QObject::disconnect(handler, nullptr, nullptr, nullptr);
        handler->setParent(nullptr);
    });
    handler->start(QStringLiteral("xdg-open"), {handlerArgument(url)});
    if (!handler->waitForStarted(5000)) {
        delete handler;
        return false;
    }
    return true;
}

bool launch(const QUrl &url) {
    const bool started = installed() ? installed()(url) : startDesktopHandler(url);
    if (!started)
        qWarning() << "UrlLauncher: could not open" << url.toString();
    return started;
}
} // namespace

bool isWebPage(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid() &&
           !url.host().isEmpty();
}

bool open(const QUrl &url) {
    if (!isWebPage(url)) {
        qWarning() << "UrlLauncher: not a web page, not opened:" << url.toString();
        return false;
    }
    return launch(url);
}

bool open(const QUrl &url, std::function<void()> failed) {
    if (!isWebPage(url)) {
        qWarning() << "UrlLauncher: not a web page, not opened:" << url.toString();
        failed();
        return false;
    }
    const bool started = installed() ? installed()(url) : watchDesktopHandler(url, failed);
    if (!started) {
        qWarning() << "UrlLauncher: could not open" << url.toString();
        failed();
    }
    return started;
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
