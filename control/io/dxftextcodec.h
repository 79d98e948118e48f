#pragma once

// Texts inside a DXF file: files before R2007 (AC1021) hold bytes in the code page named by
// $DWGCODEPAGE ("ANSI_936" is GBK), later ones UTF-8. Both may carry "\U+XXXX" escapes (and old files
// "\M+nXXXX" double-byte escapes), which decode() resolves. encode() writes the code page's bytes and
// escapes what the code page cannot hold as "\U+XXXX". One codec serves one thread at a time.
// A byte that stands for no character (undefined in the code page, a lead byte without its trail byte,
// a byte that is no part of a UTF-8 sequence) decodes to U+DC80 + the byte, a lone surrogate as
// Python's "surrogateescape" makes it; UTF-8 output writes that byte back as it was, and no code page
// can hold it (encode() counts it as an escape, so the drawing is written in UTF-8).

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

class QTextCodec;

namespace cad {

class DoubleBytePairs;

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
    // One pass over the bytes into the scratch buffer, escapes resolved on the way; false when the text
    // needs the careful path (a byte sequence the tables do not know, a byte-order mark).
    bool decodeFast(const char *bytes, int size, QString *out) const;
    QString decodeCarefully(const char *bytes, int size) const;
    QString decodeCodePage(const char *bytes, int size) const;
    QTextCodec *m_codec = nullptr; // null = UTF-8
    bool m_doubleByte = false;
    std::shared_ptr<const std::array<QChar, 128>> m_highBytes; // a single-byte code page's 0x80..0xFF
    const DoubleBytePairs *m_pairs = nullptr; // a double-byte code page's characters, when it has them
    mutable int m_escapes = 0;
    // Short texts recur (the layer and style names of every entity): each is decoded once.
    mutable QHash<QByteArray, QString> m_decoded;
    mutable std::vector<QChar> m_scratch; // a text's characters before they become its string
};

// The Qt codec name for a DXF code page name ("ANSI_936" -> "GBK"); empty when unknown.
QByteArray codecNameForCodepage(const QString &codepage);

// Kept texts are held as UTF-8 in which a byte that was no character stays that byte: these convert
// between that form and a QString with such bytes as U+DC80 + byte (see above).
std::string keptUtf8(const QString &text);
QString fromKeptUtf8(const std::string &bytes);
QString fromKeptUtf8(const char *bytes, int size);

} // namespace cad
