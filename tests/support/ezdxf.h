#pragma once

#include <QString>
#include <QStringList>

// Runs a Python snippet with Debian's python3 (which has ezdxf) and returns its standard output.
// `ok` tells whether it exited 0; its standard error is appended to `error`.
QString runPython(const QString &script, const QStringList &args, bool *ok, QString *error = nullptr);
