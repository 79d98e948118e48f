#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a web page or a folder with the desktop's default handler (xdg-open here). Tests replace
// the launcher to record the URL, so no browser or file manager is ever started by a test.
namespace UrlLauncher {

using Launcher = std::function<bool(const QUrl &)>;

// Opens a web page: an http or https URL with a host. Any other URL (file:, javascript:, a
// handler's own scheme) is refused: pages come from the configuration and the backend, and the
// desktop's handler would open or run whatever such a URL names. True when the handler started.
bool open(const QUrl &url);
// The same, and `failed` runs (on this thread, now or later) when the page could not be shown:
// the URL was refused, no handler could be started, or the handler ended with an error (no
// browser is installed). A handler still running after a while is taken to have shown it.
bool open(const QUrl &url, std::function<void()> failed);
// Whether `open` takes the URL: an http or https URL with a host.
bool isWebPage(const QUrl &url);
// Opens an existing local folder in the file manager, by its absolute path. False for anything
// else (a file, a missing folder).
bool openFolder(const QString &path);
// Installs a launcher until it is replaced or reset with an empty function; returns the previous
// one. It receives web pages, and folders as local file URLs.
Launcher setLauncher(Launcher launcher);

} // namespace UrlLauncher
