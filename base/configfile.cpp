#include "configfile.h"

#include "codepage.h"
#include "programdir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextStream>
#include <QVariant>

const char *const kStateKey = "730581946";

namespace {

QChar firstKeyChar(const QString &key) { return key.isEmpty() ? QChar() : key.at(0); }

// A JSON value as the configuration's callers read it: strings as they are, numbers in their
// shortest decimal form, booleans as true/false, anything else empty.
QString valueText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QVariant(value.toDouble()).toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

} // namespace

QString scrambleText(QString text, QChar key) {
    const uchar k = uchar(key.toLatin1());
    for (QChar &ch : text)
        ch = QChar(ushort(uchar(ch.toLatin1()) ^ k));
    return text;
}

QString encodeStateText(const QString &text, const QString &key) {
    const QString base64 = QString::fromLatin1(toLocal8Bit(text).toBase64());
    return scrambleText(base64, firstKeyChar(key));
}

QString decodeStateText(const QString &text, const QString &key) {
    const QString base64 = scrambleText(text, firstKeyChar(key));
    return fromLocal8Bit(QByteArray::fromBase64(toLocal8Bit(base64)));
}

QString ReadConfigFile() {
    QFile file(programDir() + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    in.setCodec(localCodePage());
    QString scrambled;
    // Lines join without a separator: a line break in the file carries no meaning.
    while (!in.atEnd())
        scrambled += in.readLine();
    return decodeStateText(scrambled, QString::fromLatin1(kStateKey));
}

QByteArray GetJsonValue(const QString &jsonText, const QByteArray &key, const QByteArray &subKey) {
    // The configuration is UTF-8: read as Latin-1 every non-Latin-1 value would turn into '?'.
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText.toUtf8());
    if (doc.isNull() || doc.isEmpty())
        return QByteArray();
    const QJsonObject top = doc.object();
    const QJsonValue value = top.value(QString::fromUtf8(key));
    const QString text = subKey.isEmpty() ? valueText(value)
                                          : valueText(value.toObject().value(QString::fromUtf8(subKey)));
    return text.toUtf8();
}
