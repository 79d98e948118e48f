/*
 * Supplies the folder for local copies of cloud drawings and checks whether a path lies directly
 * in it.
 */
#include "cloudfiledir.h"

#include "programdir.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

QString GetCloudFileDir() {
    const QString folder = programDir() + QStringLiteral("/cloudFile");
    if (!QFileInfo::exists(folder)) {
        qDebug() << "dir exist not";
        if (!QDir().mkpath(folder))
            qWarning() << "could not create" << folder;
    }
    return folder;
}

bool isCloudFileCopy(const QString &path) {
    const QFileInfo file(path);
    // Cleaning resolves "..", so cloudFile/../a.dwg is refused, and so is cloudFile/sub/a.dwg.
    return file.isAbsolute() && !file.fileName().isEmpty() &&
           QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(GetCloudFileDir());
}
