#include "documentfile.h"

#include "checkedfilewriter.h"
#include "dxfwriter.h"
#include "readahead.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cad {

bool sameFile(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

namespace {

QString fileKey(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

ReadResult openDocument(const QString &path, DocumentFile &file) {
    std::optional<ReadResult> ahead = ReadAhead::take(path);
    ReadResult result = ahead ? std::move(*ahead) : readDxf(path);
    file.path = path;
    file.openFailed = !result.ok();
    return result;
}

Status saveDocument(Document &doc, const QString &path, DocumentFile &file, bool ownFile,
                    const FilePermissions &permissions) {
    if (file.openFailed && sameFile(path, file.path))
        return Status::failure(
            QStringLiteral("文件“%1”没有成功打开，不能用当前图纸覆盖它。请另存为其他文件。").arg(path));
    if (!isSavableSuffix(path))
        return Status::failure(QStringLiteral("只能保存为 .dxf 或 .dwg 文件：%1").arg(path));
    const QString key = fileKey(path);
    if (QFileInfo::exists(path) && !file.backedUp.contains(key)) {
        // The backup is written like the drawing itself (a failed copy keeps the previous backup), as a
        // kernel copy with the original's permission bits, owner and group.
        const QString backup = path + QStringLiteral(".bak");
        // Only a regular file is copied: a device (a link to /dev/zero) would be read without end and a
        // pipe would hold the save.
        QFile original;
        QString refused;
        if (!tw::openRegularFile(original, path, &refused)) {
            if (refused.endsWith(QChar(0x3002))) // "。"
                refused.chop(1);
            return Status::failure(QStringLiteral("%1，图纸没有保存。").arg(refused));
        }
        tw::CheckedFileWriter copy(backup);
        const bool copied = copy.openLike(path) &&
                            copy.copyFrom(original.handle(), 0, original.size()) && copy.commit();
        original.close();
        if (!copied)
            return Status::failure(
                QStringLiteral("无法创建备份文件“%1”，图纸没有保存。%2").arg(backup, copy.errorString()));
        file.backedUp.insert(key);
    }
    const Status written = writeDxf(doc, path, permissions);
    if (!written)
        return written;
    if (ownFile) {
        file.path = path;
        file.openFailed = false;
        doc.setFilePath(path);
        doc.setModified(false);
    }
    return Status::success();
}

} // namespace cad
