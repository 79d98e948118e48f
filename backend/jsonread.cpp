/*
 * Reads loosely typed variants as a bool, an int or a string by checking the stored type first, so
 * the result doesn't rest on QVariant's own cross-type conversions. The readers share one numeric
 * test and signal no errors: an unusable value gives false, 0 or an empty string, which a caller
 * cannot tell from a real one.
 */
#include "jsonread.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Bool is not in the list, so each reader decides about it separately: readInt gives 0 for true,
// readText gives "true".
bool isNumber(const QVariant &value) {
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

bool readTruth(const QVariant &value) {
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        // The comparison is on the exact text, without trimming or parsing, so "0.0" and " 0" both
        // count as true.
        return !text.isEmpty() && text != QLatin1String("0") &&
               text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    return false;
}

int readInt(const QVariant &value) {
    if (isNumber(value)) {
        const double number = std::trunc(value.toDouble());
        // Converting an out-of-range double to int is undefined, so the range is checked before
        // the cast. Truncation comes first: 2147483647.9 becomes 2147483647 and still passes.
        if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            return 0;
        return int(number);
    }
    if (value.userType() == QMetaType::QString) {
        bool ok = false;
        // Text must be a whole integer: "12.7" gives 0, although the number 12.7 gives 12.
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    return 0;
}

QString readText(const QVariant &value) {
    if (value.userType() == QMetaType::QString)
        return value.toString();
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber(value)) {
        // The 9.0e15 limit below stays under 2^53, up to which a double holds each integer
        // exactly.
        const double number = value.toDouble();
        // Whole numbers (ids) keep every digit; others take their shortest form.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}
