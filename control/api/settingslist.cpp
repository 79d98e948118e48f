/*
 * Cuts settings text written by a host into name and value pairs, setting malformed items aside,
 * and reads single values as flags.
 */
#include "settingslist.h"

#include <QStringList>

SettingsParse parseSettingsList(const QString &text) {
    SettingsParse parse;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int equals = part.indexOf(QLatin1Char('='));
        // Without "=" the index is -1 and left() returns the whole part, so the sign is tested
        // below. "A=B=C" splits at the first "=" into "A" and "B=C".
        const QString name = part.left(equals).trimmed();
        if (equals < 0 || name.isEmpty()) {
            if (!part.trimmed().isEmpty())
                parse.rejected.append(part.trimmed());
            continue;
        }
        parse.items.append({name, part.mid(equals + 1).trimmed()});
    }
    return parse;
}

bool settingFlag(const QString &value, bool fallback) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("y") || v == QLatin1String("1") || v == QLatin1String("true") ||
        v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("n") || v == QLatin1String("0") || v == QLatin1String("false") ||
        v == QLatin1String("no"))
        return false;
    return fallback;
}
