#include "dxfwriter.h"

#include <QFileInfo>

namespace cad {

bool isSavableSuffix(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg");
}

QByteArray dxfContent(const Document &) {
    return QByteArray();
}

Status writeDxf(const Document &doc, const QString &path) {
    if (!isSavableSuffix(path))
        return Status::failure(QStringLiteral("只能保存为 .dxf 或 .dwg 文件：%1").arg(path));
    Q_UNUSED(doc);
    return Status::failure(QStringLiteral("DXF writing is not built yet"));
}

} // namespace cad
