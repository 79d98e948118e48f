#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A settings list as hosts write it: items "Name=Value" joined by commas ("EnableUndo=Y,DrawGridLine=N").
// Blanks around names and values do not matter; names compare without regard to case.
struct SettingsParse {
    QList<QPair<QString, QString>> items;
    QStringList rejected; // items without a name or without "="
};
SettingsParse parseSettingsList(const QString &text);

// "Y"/"N" (any case; also 1/0, true/false) as a flag; `fallback` for anything else.
bool settingFlag(const QString &value, bool fallback);
