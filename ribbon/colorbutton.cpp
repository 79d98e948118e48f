#include "colorbutton.h"

#include <QLabel>

namespace {
const QRect kSwatchGeometry(12, 4, 14, 14);
constexpr int kNameLeft = 36;
constexpr int kNameTop = 2;
constexpr int kNameHeight = 20;
// The name takes the button's width less this margin.
constexpr int kNameMargin = 40;
} // namespace

ColorButton::ColorButton(int r, int g, int b, QString text, QWidget *parent)
    : QToolButton(parent), m_swatch(new QLabel(this)), m_name(new QLabel(this)) {
    m_swatch->setGeometry(kSwatchGeometry);
    m_name->setGeometry(kNameLeft, kNameTop, width() - kNameMargin, kNameHeight);
    m_name->setText(text);
    // The button's dark background would swallow the default dark text.
    m_name->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    setSwatchColor(tr("rgb(%1,%2,%3)").arg(r).arg(g).arg(b));
    setStyleSheet(QStringLiteral("background-color:#262626;font:\"微软雅黑\";font-size:12px;"));
}

void ColorButton::SetRGB(int r, int g, int b, QString text) {
    setSwatchColor(tr("rgb(%1,%2,%3)").arg(r).arg(g).arg(b));
    m_name->setText(text);
}

void ColorButton::SetColorName(QString color, QString text) {
    setSwatchColor(color);
    m_name->setText(!color.isEmpty() && !text.isEmpty() ? text : QString());
}

// The name follows the button's width, so a name that fits the button is never cut short
// (the button is created before the panel gives it its size).
void ColorButton::resizeEvent(QResizeEvent *event) {
    QToolButton::resizeEvent(event);
    m_name->resize(qMax(0, width() - kNameMargin), kNameHeight);
}

void ColorButton::setSwatchColor(const QString &color) {
    m_swatch->setStyleSheet(QStringLiteral("background-color:") + color);
}
