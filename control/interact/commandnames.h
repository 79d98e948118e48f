#pragma once

#include <QStringList>

// The engine's command vocabulary: every command name a host may send, letter for letter.
const QStringList &engineCommandNames();
// The table's spelling of a name given in any case; "" when the engine has no such command.
QString canonicalCommandName(const QString &name);
