#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Request bodies of the backend services: one compact JSON object, members in ascending key
// order (QJsonObject keeps its keys sorted), ids and counts as JSON numbers, the rest as strings.
namespace RequestBody {

// A member that means "leave unchanged" or "no filter" when empty is left out.
void addIfNotEmpty(QJsonObject &body, const QString &key, const QString &value);
// A member that means "leave unchanged" or "no filter" when negative is left out.
void addIfNotNegative(QJsonObject &body, const QString &key, int value);
// The wire form: UTF-8, no spaces or line breaks; an empty object is "{}".
QByteArray encode(const QJsonObject &body);

} // namespace RequestBody
