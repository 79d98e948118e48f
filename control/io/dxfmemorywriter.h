#pragma once

// dxflib's writer interface writing ASCII DXF groups into memory, so that the file itself can be
// written in one atomic step. Reals are written in their shortest exact form.

#include <dxflib/dl_writer.h>

#include <QByteArray>
#include <QString>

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

    const DxfTextCodec &codec() const { return m_codec; }
    const QByteArray &data() const { return m_out; }

private:
    void code(int gc) const;
    const DxfTextCodec &m_codec;
    mutable QByteArray m_out;
};

} // namespace cad
