/*
 * Serves a colour from one of two places: through the reader and writer when it belongs to
 * something else, or from m_own when it stands alone. Reads go through value() and changes through
 * write(), so an owner's colour is fetched anew each time.
 */
#include "colorobject.h"

ColorObject::ColorObject(QObject *parent) : QObject(parent) {}

ColorObject::ColorObject(Reader reader, Writer writer, QObject *parent)
    : QObject(parent), m_reader(std::move(reader)), m_writer(std::move(writer)) {}

std::optional<cad::CadColor> ColorObject::value() const {
    return m_reader ? m_reader() : m_own;
}

int ColorObject::GetRed() const {
    return value() ? value()->red() : -1;
}
int ColorObject::GetGreen() const {
    return value() ? value()->green() : -1;
}
int ColorObject::GetBlue() const {
    return value() ? value()->blue() : -1;
}

QVariant ColorObject::colorIndex() const {
    const auto color = value();
    return color ? QVariant(color->index()) : QVariant();
}

bool ColorObject::setColorIndex(const QVariant &index) {
    bool ok = false;
    // Text that is no number converts to 0, which would mean ByBlock; checking ok before write()
    // keeps it out.
    const int number = index.toInt(&ok);
    const cad::CadColor color = cad::CadColor::fromIndex(number);
    return ok && color.isValid() && write(color);
}

bool ColorObject::SetRGB(int red, int green, int blue) {
    const auto inRange = [](int c) { return c >= 0 && c <= 255; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return false;
    return write(cad::CadColor::fromRgb(red, green, blue));
}

bool ColorObject::write(const cad::CadColor &color) {
    if (m_writer)
        return m_writer(color);
    m_own = color;
    return true;
}

// An argument without an object, or with one of another class, casts to null and gives nullopt.
std::optional<cad::CadColor> colorFromArgument(const QVariant &argument) {
    auto *color = qobject_cast<ColorObject *>(qvariant_cast<QObject *>(argument));
    return color ? color->value() : std::nullopt;
}
