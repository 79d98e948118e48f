#pragma once

#include <QStringList>

// The engine's command vocabulary: every command name a host may send, letter for letter: the names
// of the program's command codes, then the layer commands of the selected objects' layers (LAYISO,
// LAYFRZ, LAYLCK, LAYMCUR), which the program sends by name.
const QStringList &engineCommandNames();
// The table's spelling of a name given in any case; "" when the engine has no such command.
QString canonicalCommandName(const QString &name);
