#pragma once

// Texts inside a DXF file: files before R2007 (AC1021) hold bytes in the code page named by
// $DWGCODEPAGE ("ANSI_936" is GBK), later ones UTF-8. Both may carry "\U+XXXX" escapes (and old files
// "\M+nXXXX" double-byte escapes), which decode() resolves. encode() writes the code page's bytes and
// escapes what the code page cannot hold as "\U+XXXX". One codec serves one thread at a time.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <string>
#include <unordered_map>

class QTextCodec;

namespace cad {

class DxfTextCodec {
public:
    DxfTextCodec(); // UTF-8, no escapes needed
    // The codec for a file's $ACADVER and $DWGCODEPAGE (either may be empty).
    static DxfTextCodec forFile(const QString &acadver, const QString &codepage);

    QString decode(const std::string &bytes) const;
    QString decode(const char *bytes, int size) const;
    QByteArray encode(const QString &text) const;
    bool isUtf8() const { return m_codec == nullptr; }
    // How many characters encode() had to escape because the code page lacks them.
    int escapes() const { return m_escapes; }

private:
    QByteArray encodedChar(QChar c) const; // empty when the code page cannot hold it
    QTextCodec *m_codec = nullptr; // null = UTF-8
    bool m_doubleByte = false;
    mutable int m_escapes = 0;
    // Short texts recur (the layer and style names of every entity): each is decoded once.
    mutable std::unordered_map<std::string, QString> m_decoded;
};

// The Qt codec name for a DXF code page name ("ANSI_936" -> "GBK"); empty when unknown.
QByteArray codecNameForCodepage(const QString &codepage);

} // namespace cad
