/*
 * Works out a free path for a recovery copy and creates nothing, neither file nor folder. A bound
 * file supplies folder, name and suffix; otherwise the cleaned tab name and the fallback folder
 * do.
 */
#include "recoverycopy.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr int kMaxTries = 1000;

// Characters a file name cannot hold here or on the systems the drawing may travel to.
QString fileNameFrom(QString name) {
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    name = name.trimmed();
    // An empty name becomes "Drawing" and ".a" becomes "Drawing.a", so the result never starts
    // with a dot.
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("Drawing") + name : name;
}
} // namespace

QString recoveryCopyPath(const QString &boundFile, const QString &tabName, const QString &fallbackFolder,
                         const QDateTime &when) {
    QString folder = fallbackFolder;
    QString base = fileNameFrom(tabName);
    QString suffix = QStringLiteral("dxf");
    if (!boundFile.isEmpty()) {
        const QFileInfo file(boundFile);
        folder = file.absolutePath();
        // "plan.v2.dwg" gives the base "plan.v2" and the suffix "dwg".
        base = file.completeBaseName();
        suffix = file.suffix();
    }
    const QString stem = QStringLiteral("%1/%2-恢复-%3").arg(folder, base, when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString path = (n == 1 ? stem : stem + QStringLiteral("-%1").arg(n)) + QLatin1Char('.') + suffix;
        // exists() follows links and is false for a dangling one, so links are tested separately.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    // Empty when the plain name and those numbered -2 to -1000 are all taken; the caller must
    // check.
    return QString();
}

QString recoveryFallbackFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/TarnwickCAD 恢复");
}
