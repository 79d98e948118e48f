#include "dxfreader.h"

#include "dxfformat.h"

#include <QFile>

namespace cad {

int ReadReport::skippedCount() const {
    int n = 0;
    for (int v : skipped)
        n += v;
    return n;
}

int ReadReport::repairedCount() const {
    int n = 0;
    for (int v : repaired)
        n += v;
    return n;
}

QString ReadReport::summary() const {
    if (isClean())
        return QString();
    QStringList parts;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        parts << QStringLiteral("%1 × %2").arg(it.key()).arg(it.value());
    QString text;
    if (!skipped.isEmpty())
        text = QStringLiteral("图纸中有 %1 项内容本引擎无法保留（%2）").arg(skippedCount()).arg(parts.join(QStringLiteral("，")));
    if (!repaired.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("；");
        text += QStringLiteral("%1 处无效数据已修正").arg(repairedCount());
    }
    return text + QStringLiteral("。");
}

ReadResult readDxf(const QString &path) {
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString());
        return result;
    }
    return readDxfData(file.readAll(), path);
}

ReadResult readDxfData(const QByteArray &data, const QString &fileName) {
    ReadResult result;
    const FileFormat format = sniffFormat(data.left(512));
    if (format != FileFormat::AsciiDxf) {
        result.error = unreadableFormatMessage(format, data.left(512));
        return result;
    }
    Q_UNUSED(fileName);
    result.error = QStringLiteral("DXF reading is not built yet");
    return result;
}

} // namespace cad
