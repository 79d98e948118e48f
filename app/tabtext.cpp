/*
 * Builds tab captions as plain string work: "plan.dwg.dwg" comes out as "plan".
 */
#include "tabtext.h"

QString newDrawingName(int counter) {
    return QStringLiteral("Drawing%1").arg(counter);
}

QString tabTextForName(const QString &name) {
    QString text = name;
    return text.remove(QStringLiteral(".dwg"), Qt::CaseSensitive);
}
