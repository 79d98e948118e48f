#pragma once

#include "cadcolor.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

// A colour: either a value of its own (a new colour object) or the colour of a layer or an entity,
// read and written through to it. An index colour answers -1 for red, green and blue.
class ColorObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawVcCmColor")
    Q_PROPERTY(QVariant colorIndex READ colorIndex WRITE setColorIndex)
  public:
    using Reader = std::function<std::optional<cad::CadColor>()>; // nullopt: the owner is gone
    using Writer = std::function<bool(const cad::CadColor &)>;

    explicit ColorObject(QObject *parent = nullptr); // its own value, ByLayer to start with
    ColorObject(Reader reader, Writer writer, QObject *parent = nullptr);

    // The colour now; nullopt when it belongs to an object that is gone.
    std::optional<cad::CadColor> value() const;

    Q_INVOKABLE int GetRed() const;
    Q_INVOKABLE int GetGreen() const;
    Q_INVOKABLE int GetBlue() const;
    // 256 ByLayer, 0 ByBlock, 1..255; for a true colour the nearest index colour. Invalid when gone.
    QVariant colorIndex() const;
    bool setColorIndex(const QVariant &index);
    // Components 0..255; anything else is refused and changes nothing.
    Q_INVOKABLE bool SetRGB(int red, int green, int blue);

  private:
    bool write(const cad::CadColor &color);
    cad::CadColor m_own;
    Reader m_reader;
    Writer m_writer;
};

// The colour a colour object handed in as an argument stands for; nullopt for anything else.
std::optional<cad::CadColor> colorFromArgument(const QVariant &argument);
