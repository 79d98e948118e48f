/*
 * Keeps one control's options in a map keyed by lower-case name, so a later item replaces an
 * earlier one whatever its case.
 */
#include "controlsettings.h"

#include "settingslist.h"

#include <QDebug>
#include <QStringList>

bool ControlSettings::apply(const QString &list, bool quiet) {
    const SettingsParse parse = parseSettingsList(list);
    // Replacing takes the new spelling too: "A=1" followed by "a=2" leaves one entry, written back
    // as "a=2".
    for (const auto &item : parse.items)
        m_items.insert(item.first.toLower(), item);
    if (!parse.rejected.isEmpty() && !quiet)
        qWarning().noquote() << "settings list: items without a name=value form were ignored:"
                             << parse.rejected.join(QLatin1Char(','));
    return parse.rejected.isEmpty();
}

void ControlSettings::applyAll(const ControlSettings &other) {
    for (auto it = other.m_items.begin(); it != other.m_items.end(); ++it)
        m_items.insert(it.key(), it.value());
}

QString ControlSettings::value(const QString &name) const {
    return m_items.value(name.toLower()).second;
}

bool ControlSettings::flag(const QString &name, bool fallback) const {
    const auto it = m_items.find(name.toLower());
    // The fallback is the answer for a name never set, and also goes to settingFlag along with a
    // stored value.
    return it == m_items.end() ? fallback : settingFlag(it->second, fallback);
}

QString ControlSettings::text() const {
    QStringList items;
    for (const auto &item : m_items)
        items.append(item.first + QLatin1Char('=') + item.second);
    return items.join(QLatin1Char(','));
}
