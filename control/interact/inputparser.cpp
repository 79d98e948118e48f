/*
 * Turns one typed line into a ParsedInput, and a prompt's bracketed options into the keywords that
 * line is matched against. promptKeywords runs first and its result is handed to parseInput, which
 * tries Enter, keyword, relative point, absolute point and number in that order. No state is kept
 * between calls.
 */
#include "inputparser.h"

#include <QRegularExpression>
#include <QtMath>
#include <cmath>

namespace {

bool toNumber(const QString &text, double *value) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// "x,y" or "x,y,z", or "d<angle"; false for anything else.
bool toOffset(const QString &text, QPointF *point) {
    // The angle form is tried first: "10<90" gives about (0, 10).
    const int angleMark = text.indexOf(QLatin1Char('<'));
    if (angleMark >= 0) {
        double distance = 0, angle = 0;
        if (!toNumber(text.left(angleMark), &distance) || !toNumber(text.mid(angleMark + 1), &angle))
            return false;
        const double radians = qDegreesToRadians(angle);
        *point = QPointF(distance * std::cos(radians), distance * std::sin(radians));
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    double x = 0, y = 0, z = 0;
    // z is parsed only to refuse a bad third part. An empty part fails too, so "5," is not a
    // point.
    if (!toNumber(parts[0], &x) || !toNumber(parts[1], &y) || (parts.size() == 3 && !toNumber(parts[2], &z)))
        return false;
    *point = QPointF(x, y);
    return true;
}

} // namespace

QVector<PromptKeyword> promptKeywords(const QString &prompt) {
    QVector<PromptKeyword> out;
    const int open = prompt.indexOf(QLatin1Char('['));
    const int close = prompt.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0)
        return out;
    // "闭合(C)" captures the label 闭合 and the key C; an item without a closing parenthesised key is
    // skipped.
    static const QRegularExpression option(QStringLiteral("^(.*)\\(([^()]+)\\)$"));
    for (const QString &item : prompt.mid(open + 1, close - open - 1).split(QLatin1Char('/'))) {
        const QRegularExpressionMatch match = option.match(item.trimmed());
        if (match.hasMatch())
            out.append({match.captured(2).trimmed(), match.captured(1).trimmed()});
    }
    return out;
}

ParsedInput parseInput(const QString &rawText, const QVector<PromptKeyword> &keywords) {
    QString text = rawText.trimmed();
    text.replace(QChar(0xFF0C), QLatin1Char(',')).replace(QChar(0xFF1C), QLatin1Char('<'));
    text.replace(QChar(0xFF20), QLatin1Char('@'));
    ParsedInput in;
    if (text.isEmpty()) {
        in.kind = ParsedInput::Enter;
        return in;
    }
    // Keywords come before numbers, so an option whose key is "2" wins over the value 2.
    for (const PromptKeyword &keyword : keywords) {
        if (text.compare(keyword.key, Qt::CaseInsensitive) == 0 ||
            (!keyword.label.isEmpty() && text.compare(keyword.label, Qt::CaseInsensitive) == 0)) {
            in.kind = ParsedInput::Keyword;
            in.keyword = keyword.key;
            return in;
        }
    }
    if (text.startsWith(QLatin1Char('@'))) {
        const QString rest = text.mid(1).trimmed();
        // A lone "@" leaves the point at its default (0, 0), a zero offset. A bad offset leaves
        // the kind Invalid.
        if (rest.isEmpty() || toOffset(rest, &in.point))
            in.kind = ParsedInput::RelativePoint;
        return in;
    }
    if (toOffset(text, &in.point)) {
        in.kind = ParsedInput::Point;
        return in;
    }
    if (toNumber(text, &in.number))
        in.kind = ParsedInput::Number;
    return in;
}
