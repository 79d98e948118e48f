#pragma once

#include <QString>

// Checks for paths that come from outside (a backend reply, a storage key, a command line) before
// they are joined onto a folder of the installation.

// True for "a", "a/b/c": non-empty segments joined by single "/", none "." or "..", no "\\", no
// leading or trailing "/", no control characters. Such a path cannot climb out of a folder by
// its text alone.
bool isSafeRelativePath(const QString &path);

// True for a bare file name: a safe relative path of one segment.
bool isBareFileName(const QString &name);

// True when `path` lies strictly inside `folder` once symbolic links are resolved: the part of
// `path` that exists is resolved and the rest appended, so a link that leads out of the folder
// is caught even before the path itself exists. The folder itself is not inside itself.
bool liesStrictlyInside(const QString &path, const QString &folder);
