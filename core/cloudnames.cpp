/*
 * Completes a given name with the drawing suffix, or makes up a random file path inside a folder.
 */
#include "cloudnames.h"

#include <QDir>
#include <QUuid>

QString withDwgSuffix(const QString &name) {
    if (name.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".dwg");
}

QString newLocalCopyPath(const QString &folder) {
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".dwg"));
}
