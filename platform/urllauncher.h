#pragma once

#include <QUrl>

#include <functional>

// Opens a web page or a folder with the desktop's default handler (xdg-open here). Tests replace
// the launcher to record the URL, so no browser or file manager is ever started by a test.
namespace UrlLauncher {

using Launcher = std::function<bool(const QUrl &)>;

// True when the handler was started; an invalid or empty URL is refused.
bool open(const QUrl &url);
// Installs a launcher until it is replaced or reset with an empty function; returns the previous one.
Launcher setLauncher(Launcher launcher);

} // namespace UrlLauncher
