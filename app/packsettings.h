#pragma once

#include <QByteArray>
#include <QString>

// "pack.ini" in the program folder, read and never written. A missing or unreadable file reads
// as no channel and no package installation.
struct PackSettings {
    QByteArray channel;     // "IS3DPACK/channel", the distribution channel, as UTF-8
    bool isPackage = false; // "IS3DPACK/is3dpack": installed as part of the platform's package
};

PackSettings readPackSettings(const QString &programFolder);
