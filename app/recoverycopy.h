#pragma once

#include <QDateTime>
#include <QString>

// When the program is told to end (SIGTERM: the session ends, or an updater stops what did not
// answer its close request) it cannot ask about unsaved drawings, and it must not throw them away
// either: each is written to a recovery copy, and the drawing's own file is left as it was.

// The recovery copy of a drawing: beside its file as "<name>-恢复-<yyyyMMdd-HHmmss>.<suffix>"
// when it has one (`boundFile`), else in `fallbackFolder` under its tab's name with ".dxf", the
// content the engine writes. Never the name of an existing file.
QString recoveryCopyPath(const QString &boundFile, const QString &tabName, const QString &fallbackFolder,
                         const QDateTime &when);

// The folder for drawings without a file of their own: "TarnwickCAD 恢复" in the user's documents.
QString recoveryFallbackFolder();
