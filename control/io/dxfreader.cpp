#include "dxfreader.h"

#include "dxfformat.h"
#include "dxfimporter.h"
#include "dxfprescan.h"

#include <dxflib/dl_dxf.h>

#include <QFile>
#include <cstdio>
#include <exception>

namespace cad {

namespace {

// dxflib reads from a C stream (only that path reports every group to the importer); the stream
// reads the content in memory. Numbers are parsed with the C++ global locale, which stays "C".
class MemoryFile {
  public:
    explicit MemoryFile(QByteArray &data) : m_file(fmemopen(data.data(), size_t(data.size()), "r")) {}
    ~MemoryFile() {
        if (m_file)
            fclose(m_file);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    FILE *get() const { return m_file; }

  private:
    FILE *m_file;
};

} // namespace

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
        text = QStringLiteral("图纸中有 %1 项内容本引擎无法保留（%2）")
                   .arg(skippedCount())
                   .arg(parts.join(QStringLiteral("，")));
    if (!uninterpreted.isEmpty()) {
        QStringList kinds;
        int n = 0;
        for (auto it = uninterpreted.cbegin(); it != uninterpreted.cend(); ++it) {
            kinds << QStringLiteral("%1 × %2").arg(it.key()).arg(it.value());
            n += it.value();
        }
        if (!text.isEmpty())
            text += QStringLiteral("；");
        text += QStringLiteral("%1 项内容本引擎无法解释，已原样保留（%2）")
                    .arg(n)
                    .arg(kinds.join(QStringLiteral("，")));
    }
    if (!repaired.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("；");
        text += QStringLiteral("%1 处无效数据已修正").arg(repairedCount());
    }
    if (!simplified.isEmpty()) {
        QStringList reasons;
        int count = 0;
        for (auto it = simplified.cbegin(); it != simplified.cend(); ++it) {
            reasons << QStringLiteral("%1 × %2").arg(it.key()).arg(it.value());
            count += it.value();
        }
        if (!text.isEmpty())
            text += QStringLiteral("；");
        text +=
            QStringLiteral("%1 处块参照（%2）已简化显示").arg(count).arg(reasons.join(QStringLiteral("，")));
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
    ReadResult read = readDxfData(file.readAll(), path);
    if (read.document)
        read.document->setFilePath(path);
    return read;
}

ReadResult readDxfData(const QByteArray &data, const QString &fileName) {
    ReadResult result;
    const FileFormat format = sniffFormat(data.left(512));
    if (format != FileFormat::AsciiDxf) {
        result.error = unreadableFormatMessage(format, data.left(512));
        return result;
    }
    DxfPrescan scan = prescanDxf(data);
    if (!scan.error.isEmpty()) {
        result.error = scan.error;
        return result;
    }
    if (scan.shortenedValues > 0)
        result.report.repaired[QStringLiteral("过长的文字已截短")] += scan.shortenedValues;

    auto doc = std::make_unique<Document>(Document::Layouts::ModelOnly);
    doc->setUndoEnabled(false);
    const DxfTextCodec codec = DxfTextCodec::forFile(scan.acadver, scan.codepage);
    try {
        DxfImporter importer(*doc, result.report, codec);
        MemoryFile file(scan.content);
        if (!file.get()) {
            result.error = QStringLiteral("无法读取文件“%1”。").arg(fileName);
            return result;
        }
        DL_Dxf dxf;
        while (dxf.readDxfGroups(file.get(), &importer)) {
        }
        importer.finish();
    } catch (const std::exception &e) {
        result.error = QStringLiteral("文件“%1”已损坏，无法读取（%2）。")
                           .arg(fileName, QString::fromLocal8Bit(e.what()));
        return result;
    }
    scan.content.clear();
    QString problem;
    if (!doc->checkIntegrity(&problem)) {
        result.error = QStringLiteral("文件“%1”的内容不一致，无法读取（%2）。").arg(fileName, problem);
        return result;
    }
    // Block references the display cannot show in full are said once here; the file keeps them.
    const SimplifiedReferences simplified = simplifiedReferences(*doc);
    if (simplified.cycles)
        result.report.simplified[QStringLiteral("循环引用")] += simplified.cycles;
    if (simplified.tooDeep)
        result.report.simplified[QStringLiteral("嵌套过深")] += simplified.tooDeep;
    if (simplified.tooLarge)
        result.report.simplified[QStringLiteral("展开过多")] += simplified.tooLarge;
    doc->setUndoEnabled(true);
    doc->setModified(false);
    result.document = std::move(doc);
    return result;
}

} // namespace cad
