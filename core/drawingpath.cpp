/*
 * Decides which file a drawing record may be saved to without asking, and turns a path picked in a
 * dialog into a complete one. Everything rests on one suffix test: a record whose path fails it
 * counts as unbound, and a chosen name that fails it gets a drawing suffix appended.
 */
#include "drawingpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QStringList kDrawingSuffixes = {QStringLiteral("dwg"), QStringLiteral("dxf")};
const QString kDefaultSuffix = QStringLiteral("dwg");
} // namespace

bool isDrawingFile(const QString &path) {
    return kDrawingSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

QString boundDrawingPath(const FileParam &record) {
    // The suffix is tested here too, because bindRecordToFile stores whatever path it is given.
    if (record.localFilePath.isEmpty() || !isDrawingFile(record.localFilePath))
        return QString();
    return record.localFilePath;
}

QString completeSavePath(const QString &chosen, const QString &selectedFilter) {
    if (chosen.isEmpty())
        return QString();
    QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (isDrawingFile(path))
        return path;
    // Captures the letters of the first "*.xxx" in the filter, so "(*.dxf)" yields "dxf".
    static const QRegularExpression filterSuffix(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = filterSuffix.match(selectedFilter);
    const QString suffix =
        match.hasMatch() && kDrawingSuffixes.contains(match.captured(1), Qt::CaseInsensitive)
            ? match.captured(1).toLower()
            : kDefaultSuffix;
    // "plan" becomes "plan.dwg", and "photo.png" "photo.png.dwg": never a picture overwritten.
    if (!path.endsWith(QLatin1Char('.')))
        path += QLatin1Char('.');
    return path + suffix;
}

void bindRecordToFile(FileParam &record, const QString &path) {
    const QFileInfo info(path);
    // For ".plan.dwg" the part before the first dot is empty, so the name falls back to ".plan".
    record.fileName = info.baseName().isEmpty() ? info.completeBaseName() : info.baseName();
    record.fileFolder = info.absolutePath();
    record.fileType = info.suffix();
    record.localFilePath = QDir::cleanPath(info.absoluteFilePath());
}

FileParam localDrawingRecord(const QString &path) {
    FileParam record;
    record.fileSource = 1;
    bindRecordToFile(record, path);
    // Binding has just stored the path of a picture as well; clearing it makes boundDrawingPath
    // return "", so a save has to ask.
    if (!isDrawingFile(path))
        record.localFilePath.clear();
    return record;
}

QString saveDialogStart(const FileParam &record) {
    if (record.fileFolder.isEmpty())
        return record.fileName;
    return QDir(record.fileFolder).filePath(record.fileName);
}

QString drawingOpenFilter() {
    return QCoreApplication::translate("DrawingPath", "图纸(*.dxf *.dwg);;DXF 图纸(*.dxf);;DWG 图纸(*.dwg)");
}

QString drawingSaveFilter() {
    return QCoreApplication::translate("DrawingPath", "DXF 图纸(*.dxf);;DWG 图纸(*.dwg)");
}
