/*
 * Classifies a file from its leading bytes and words the refusal for what cannot be opened. The
 * fixed signatures are tried first, then the looser test for a group code line. The head that was
 * sniffed must also go to the message function, which reads the DWG version from it again.
 */
#include "dxfformat.h"

#include <cctype>

namespace cad {

namespace {
const char kBinarySentinel[] = "AutoCAD Binary DXF";
}

QString dwgVersion(const QByteArray &head) {
    if (head.size() < 6 || !head.startsWith("AC10"))
        return QString();
    // Both characters after "AC10" must be digits, so "AC1015" passes and "AC10x5" gives an empty
    // string, which the sniffer takes as not DWG.
    for (int i = 4; i < 6; ++i) {
        // The cast matters: isdigit is undefined for negative char values, which bytes above 127
        // can be.
        if (!std::isdigit(static_cast<unsigned char>(head[i])))
            return QString();
    }
    return QString::fromLatin1(head.left(6));
}

FileFormat sniffFormat(const QByteArray &head) {
    if (head.isEmpty())
        return FileFormat::Empty;
    if (head.startsWith(kBinarySentinel))
        return FileFormat::BinaryDxf;
    if (!dwgVersion(head).isEmpty())
        return FileFormat::Dwg;
    // ASCII DXF: optional UTF-8 byte order mark and blank space, then a group code (an integer line),
    // usually 0 followed by SECTION, or 999 followed by a comment.
    int i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    int digits = 0;
    if (i < head.size() && head[i] == '-')
        ++i;
    while (i < head.size() && std::isdigit(static_cast<unsigned char>(head[i]))) {
        ++i;
        ++digits;
    }
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r'))
        ++i;
    // For "  0\r\nSECTION" the scan counts one digit, skips the \r and stops at \n. A head cut off
    // before that \n yields Unknown.
    if (digits > 0 && digits <= 4 && i < head.size() && head[i] == '\n')
        return FileFormat::AsciiDxf;
    return FileFormat::Unknown;
}

QString unreadableFormatMessage(FileFormat format, const QByteArray &head) {
    switch (format) {
    case FileFormat::AsciiDxf:
        return QString();
    case FileFormat::Empty:
        return QStringLiteral("文件为空，不是有效的 DXF 图纸。");
    case FileFormat::BinaryDxf:
        return QStringLiteral("这是二进制 DXF 文件，本引擎只能打开 ASCII DXF 文件。");
    case FileFormat::Dwg:
        return QStringLiteral("这是 DWG 格式的文件（版本 %1），本引擎只能打开 ASCII DXF 文件；"
                              "请先把它另存为 DXF。")
            .arg(dwgVersion(head));
    case FileFormat::Unknown:
        break;
    }
    return QStringLiteral("无法识别的文件格式：它既不是 DXF 也不是 DWG 图纸。");
}

} // namespace cad
