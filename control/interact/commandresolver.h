#pragma once

#include <QString>

// The table's name of what a user typed as a command: a name of the vocabulary in any case, with or
// without the prefixes "-", "_" and "Vx_" ("line", "_LINE", "-Vx_Line" all give "Vx_Line"), or one
// of the short aliases desktop drafting users type ("L", "C", "E", "UNDO", ...). "" for anything else.
QString resolveCommandName(const QString &text);
