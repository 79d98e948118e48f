/*
 * Builds JSON request bodies member by member, skipping unset values, and serialises the result.
 */
#include "requestbody.h"

#include <QJsonDocument>

namespace RequestBody {

void addIfNotEmpty(QJsonObject &body, const QString &key, const QString &value) {
    if (!value.isEmpty())
        body.insert(key, value);
}

void addIfNotNegative(QJsonObject &body, const QString &key, int value) {
    // Zero is a real value and is sent; -1 is skipped.
    if (value >= 0)
        body.insert(key, value);
}

QByteArray encode(const QJsonObject &body) {
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace RequestBody
