/*
 * Turns colours and lineweights into the texts a user reads, and a colour into a small square
 * icon; each result depends on the arguments alone.
 */
#include "propertytexts.h"

#include "lineweight.h"

#include <QPainter>
#include <QPixmap>

namespace cad {

namespace {
const char *const kStandardColorNames[] = {"红", "黄", "绿", "青", "蓝", "洋红", "白"};
} // namespace

QString colorText(const CadColor &color) {
    switch (color.kind()) {
    case CadColor::ByLayer:
        return QStringLiteral("随层");
    case CadColor::ByBlock:
        return QStringLiteral("随块");
    case CadColor::True:
        return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
    case CadColor::Index:
        break;
    }
    const int index = color.index();
    // The table starts at index 1, so 1 gives "红" and 7 gives "白"; an index of 8 has no name and
    // reads "颜色 8".
    if (index >= 1 && index <= 7)
        return QString::fromUtf8(kStandardColorNames[index - 1]);
    return QStringLiteral("颜色 %1").arg(index);
}

QString lineweightText(int lineweight) {
    switch (lineweight) {
    case Lineweight::ByLayer:
        return QStringLiteral("随层");
    case Lineweight::ByBlock:
        return QStringLiteral("随块");
    case Lineweight::Default:
        return QStringLiteral("默认");
    default:
        // The value counts hundredths of a millimetre: 25 gives 0.25.
        return QStringLiteral("%1毫米").arg(lineweight / 100.0, 0, 'f', 2);
    }
}

QIcon colorSwatch(const CadColor &color, int size) {
    QPixmap pixmap(size, size);
    const bool filled = color.isIndex() || color.isTrueColor();
    pixmap.fill(filled ? QColor(color.rgb()) : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(QColor(Qt::black));
    // The one-pixel outline reaches one pixel past the given width and height, so size - 1 keeps
    // its right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

} // namespace cad
