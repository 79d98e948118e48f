/*
 * Reads two values from an INI file into a plain struct, falling back to defaults.
 */
#include "packsettings.h"

#include <QSettings>

PackSettings readPackSettings(const QString &programFolder) {
    QSettings ini(programFolder + QStringLiteral("/pack.ini"), QSettings::IniFormat);
    // Set before the first read, or non-ASCII values would be decoded wrongly.
    ini.setIniCodec("UTF-8");
    PackSettings pack;
    pack.channel = ini.value(QStringLiteral("IS3DPACK/channel")).toString().toUtf8();
    pack.isPackage = ini.value(QStringLiteral("IS3DPACK/is3dpack"), false).toBool();
    return pack;
}
