#pragma once

// dxflib's writer interface writing ASCII DXF groups into memory, or in chunks to a sink as they are
// made, so that a drawing's file never has to be whole in memory. Reals are written in their shortest
// exact form.

#include <dxflib/dl_writer.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

namespace cad {

class DxfTextCodec;

class DxfMemoryWriter : public DL_Writer {
public:
    explicit DxfMemoryWriter(const DxfTextCodec &codec);

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char *value) const override;
    void dxfString(int gc, const std::string &value) const override;
    // A text of the drawing, encoded for the file.
    void dxfText(int gc, const QString &value) const;
    void dxfBytes(int gc, const QByteArray &value) const;
    void dxfHandle(int gc, unsigned long handle) const;
    void point(int gc, double x, double y, double z = 0) const { coord(gc, x, y, z); }
    // A real as dxfReal writes it.
    static std::string realText(double value);
    static int realText(double value, char (&buffer)[32]); // into the buffer; its length

    const DxfTextCodec &codec() const { return m_codec; }
    const QByteArray &data() const { return m_out; }

    // From now on the groups go to `sink` about a megabyte at a time; once it fails it gets nothing more.
    using Sink = std::function<bool(const char *data, qint64 size)>;
    void streamTo(Sink sink) { m_sink = std::move(sink); }
    // Hands the sink what is left; false when it failed at any point.
    bool finish() const;

private:
    void code(int gc) const;
    void pass() const;
    const DxfTextCodec &m_codec;
    mutable QByteArray m_out;
    Sink m_sink;
    mutable bool m_sinkFailed = false;
};

} // namespace cad
