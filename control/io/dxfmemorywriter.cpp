/*
 * Builds DXF groups, a code line followed by a value line, in one byte buffer. Each value writer
 * calls code() first, and that is where a full buffer goes to the sink if one is set. Without a
 * sink the whole output stays in the buffer for data(). With one, finish() must come last, or the
 * tail is never delivered.
 */
#include "dxfmemorywriter.h"

#include "dxftextcodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cad {

namespace {
constexpr int kChunk = 1 << 20;
} // namespace

// The room beyond kChunk lets the group that crosses the limit be added without reallocating, up
// to 64 KiB.
DxfMemoryWriter::DxfMemoryWriter(const DxfTextCodec &codec) : DL_Writer(DL_VERSION_2000), m_codec(codec) {
    m_out.reserve(kChunk + (64 << 10));
}

// Failure is latched: later chunks are dropped, yet the buffer is still emptied, so memory stays
// bounded while the caller writes on.
void DxfMemoryWriter::pass() const {
    if (!m_sinkFailed && !m_out.isEmpty())
        m_sinkFailed = !m_sink(m_out.constData(), m_out.size());
    m_out.resize(0); // keeps the buffer for the next chunk
}

bool DxfMemoryWriter::finish() const {
    if (m_sink)
        pass();
    return !m_sinkFailed;
}

void DxfMemoryWriter::code(int gc) const {
    if (m_sink && m_out.size() >= kChunk)
        pass(); // between groups: a chunk never splits one

    // Group codes are right-aligned in three columns, as the format's own files do.
    char buffer[16];
    // Code 0 gives "  0", 10 gives " 10"; 1001 simply takes four columns.
    const int n = std::snprintf(buffer, sizeof buffer, "%3d\n", gc);
    m_out.append(buffer, n);
}

int DxfMemoryWriter::realText(double value, char (&buffer)[32]) {
    if (!std::isfinite(value))
        value = 0;
    if (value == 0)
        value = 0; // no "-0.0"
    // The two bytes held back are for the ".0" below: 5 comes out as "5" and becomes "5.0", while
    // 0.25 and 1e+20 stay as they are.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
    int size = int(r.ptr - buffer);
    if (std::string_view(buffer, size_t(size)).find_first_of(".e") == std::string_view::npos) {
        buffer[size++] = '.';
        buffer[size++] = '0';
    }
    return size;
}

std::string DxfMemoryWriter::realText(double value) {
    char buffer[32];
    return std::string(buffer, size_t(realText(value, buffer)));
}

void DxfMemoryWriter::dxfReal(int gc, double value) const {
    code(gc);
    char buffer[32];
    m_out.append(buffer, realText(value, buffer));
    m_out.append('\n');
}

void DxfMemoryWriter::dxfInt(int gc, int value) const {
    code(gc);
    m_out.append(QByteArray::number(value));
    m_out.append('\n');
}

void DxfMemoryWriter::dxfHex(int gc, int value) const {
    // Through unsigned int first, so -1 gives FFFFFFFF and is not sign-extended where long has 64
    // bits.
    dxfHandle(gc, static_cast<unsigned long>(static_cast<unsigned int>(value)));
}

void DxfMemoryWriter::dxfHandle(int gc, unsigned long handle) const {
    code(gc);
    m_out.append(QByteArray::number(qulonglong(handle), 16).toUpper());
    m_out.append('\n');
}

void DxfMemoryWriter::dxfString(int gc, const char *value) const {
    code(gc);
    m_out.append(value);
    m_out.append('\n');
}

void DxfMemoryWriter::dxfString(int gc, const std::string &value) const {
    code(gc);
    m_out.append(value.data(), int(value.size()));
    m_out.append('\n');
}

void DxfMemoryWriter::dxfBytes(int gc, const QByteArray &value) const {
    code(gc);
    m_out.append(value);
    m_out.append('\n');
}

void DxfMemoryWriter::dxfText(int gc, const QString &value) const {
    // Line breaks would end the group: they are written as the format's paragraph mark instead.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\\P")).replace(QLatin1Char('\n'), QLatin1String("\\P"));
    // A lone carriage return leaves no mark: "a\rb" becomes "ab".
    text.remove(QLatin1Char('\r'));
    dxfBytes(gc, m_codec.encode(text));
}

} // namespace cad
