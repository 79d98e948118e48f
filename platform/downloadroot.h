#pragma once

#include <QString>

// The folder below the program folder that an update is downloaded into. The backend names it,
// so it must never be a folder that holds anything else: the download makes it and puts a mark
// file into it, and only a folder with that mark is ever emptied or deleted, by the program or by
// the updater. A folder that existed before (the logs, a folder of the user's files) has no mark.
namespace DownloadRoot {

inline constexpr char kMarkName[] = ".tarnwick-update-root";

// Why `root` (relative to the program folder) cannot be the download root; "" when it can: a
// plain relative path, not inside one of the program's own folders ("log", "temp", "cloudFile"),
// no link on the way to it, and either not there yet or a folder with the mark.
QString refusal(const QString &programFolder, const QString &root);

// Makes the root with its mark when it is not there, then removes everything inside it but the
// mark (links are removed, never followed). Returns "" or why the root is refused or failed.
QString prepare(const QString &programFolder, const QString &root);

// True when `folder` is a folder itself (not a link) and holds the mark as a plain file.
bool isMarked(const QString &folder);

} // namespace DownloadRoot
