/*
 * Checks names for table records; the layer rule calls the block rule, which calls the table rule,
 * so a change to the last affects all three.
 */
#include "layer.h"

namespace cad {

bool isValidTableName(const QString &name) {
    if (name.isEmpty() || name.size() > 255 || name.trimmed() != name)
        return false;
    static const QString forbidden = QStringLiteral("<>/\\\":;?*|=`");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 32)
            return false;
    }
    return true;
}

bool isValidBlockName(const QString &name) {
    // Just one asterisk is dropped: "*A" is tested as "A", while "*" alone leaves an empty name
    // and fails.
    return isValidTableName(name.startsWith(QLatin1Char('*')) ? name.mid(1) : name);
}

bool isValidLayerName(const QString &name) {
    return isValidBlockName(name);
}

} // namespace cad
