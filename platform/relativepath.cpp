#include "relativepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The path with every existing leading part resolved through its symbolic links.
QString resolved(const QString &path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Bounded by the number of segments: each pass drops one.
    // A dangling link counts as existing: it resolves to nothing and so is never inside.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        rest.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    for (const QString &segment : rest)
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + segment;
    return QDir::cleanPath(canonical);
}

} // namespace

bool isSafeRelativePath(const QString &path) {
    if (path.isEmpty() || path.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

bool isBareFileName(const QString &name) {
    return isSafeRelativePath(name) && !name.contains(QLatin1Char('/'));
}

bool liesStrictlyInside(const QString &path, const QString &folder) {
    const QString inner = resolved(path);
    const QString outer = resolved(folder);
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix) && inner.size() > prefix.size();
}
