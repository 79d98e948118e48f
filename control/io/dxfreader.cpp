#include "dxfreader.h"

#include "dxfcheckedstream.h"
#include "dxfformat.h"
#include "dxfimporter.h"
#include "dxfparserfeed.h"
#include "regularfile.h"

#include <dxflib/dl_dxf.h>

#include <QBuffer>
#include <QFile>
#include <exception>
#include <new>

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

namespace {

QString outOfMemoryMessage(const QString &fileName) {
    return QStringLiteral("内存不足，无法打开文件“%1”：图纸所需的内存超过了本机可用的内存。").arg(fileName);
}

QString damagedMessage(const QString &fileName, const std::exception &e) {
    return QStringLiteral("文件“%1”已损坏，无法读取（%2）。").arg(fileName, QString::fromLocal8Bit(e.what()));
}

// Reads the device from its start: sniffs the format, takes the code page from the header, then reads
// the checked groups in one pass. `dataSize` is the size of everything the device holds.
ReadResult readDevice(QIODevice &device, qint64 dataSize, const QString &fileName) {
    ReadResult result;
    const QByteArray head = device.peek(512);
    const FileFormat format = sniffFormat(head);
    if (format != FileFormat::AsciiDxf) {
        result.error = unreadableFormatMessage(format, head);
        return result;
    }
    const DxfHeaderCodes header = findHeaderCodes(device);
    if (!device.seek(0)) {
        result.error = QStringLiteral("无法读取文件“%1”：%2").arg(fileName, device.errorString());
        return result;
    }
    DxfCheckedStream stream(device, dataSize);

    auto doc = std::make_unique<Document>(Document::Layouts::ModelOnly);
    doc->setUndoEnabled(false);
    const DxfTextCodec codec = DxfTextCodec::forFile(header.acadver, header.codepage);
    QString failure;
    try {
        DxfImporter importer(*doc, result.report, codec);
        DxfParserFeed feed(stream, importer);
        if (!feed.file()) {
            failure = QStringLiteral("无法读取文件“%1”。").arg(fileName);
        } else {
            DL_Dxf dxf;
            while (dxf.readDxfGroups(feed.file(), &importer)) {
            }
            if (stream.error().isEmpty())
                importer.finish();
            result.mostGroupsHeld = importer.mostGroupsHeld();
        }
    } catch (const std::bad_alloc &) {
        result.error = outOfMemoryMessage(fileName); // said as it is, whatever else the file holds
        return result;
    } catch (const std::exception &e) {
        failure = damagedMessage(fileName, e);
    }
    // A fault in the file's structure is the message, also where the parser gave up before reaching it.
    stream.checkRest();
    if (!stream.error().isEmpty()) {
        result.error = stream.error();
        result.report = ReadReport();
        return result;
    }
    if (!failure.isEmpty()) {
        result.error = failure;
        return result;
    }
    if (stream.shortenedValues() > 0)
        result.report.repaired[QStringLiteral("过长的文字已截短")] += stream.shortenedValues();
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
    // The boxes now, on the reader's thread: the window's first zoom and render only read them.
    doc->prepareExtents();
    doc->setUndoEnabled(true);
    doc->setModified(false);
    result.document = std::move(doc);
    return result;
}

// readDevice with nothing thrown past it: running out of memory says so, anything else is a damaged file.
ReadResult readGuarded(QIODevice &device, qint64 dataSize, const QString &fileName) {
    ReadResult result;
    try {
        return readDevice(device, dataSize, fileName);
    } catch (const std::bad_alloc &) {
        result.error = outOfMemoryMessage(fileName);
    } catch (const std::exception &e) {
        result.error = damagedMessage(fileName, e);
    }
    return result;
}

} // namespace

ReadResult readDxf(const QString &path) {
    QFile file;
    QString refused;
    if (!tw::openRegularFile(file, path, &refused)) {
        ReadResult result;
        result.error = refused;
        return result;
    }
    ReadResult read = readGuarded(file, file.size(), path);
    if (read.document)
        read.document->setFilePath(path);
    return read;
}

ReadResult readDxfData(const QByteArray &data, const QString &fileName) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readGuarded(buffer, data.size(), fileName);
}

} // namespace cad
