/*
 * Sends JSON requests to addresses looked up in the configuration text, which each client reads
 * once when it is constructed. postService checks the cookie, has serviceUrl build the address,
 * then encodes and posts the body; parseReply turns the raw reply into a map.
 */
#include "dbutils.h"

#include "configfile.h"
#include "credentialtext.h"
#include "httpapi.h"
#include "requestbody.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUuid>

DBUtils *DBUtils::getInstance() {
    static DBUtils instance;
    return &instance;
}

DBUtils::DBUtils(QObject *parent) : QObject(parent), configText(ReadConfigFile()) {}

QString DBUtils::serviceUrl(const std::string &section, const std::string &method) const {
    const QByteArray sectionKey = QByteArray::fromStdString(section);
    // Joined without a separator, so any slash between the two must come from the configured
    // values.
    return QString::fromUtf8(GetJsonValue(configText, sectionKey, "Url") +
                             GetJsonValue(configText, sectionKey, QByteArray::fromStdString(method)));
}

// The checks before the post return false without touching `reply`, so a caller that reuses the
// buffer must not read it after a failure.
bool DBUtils::postService(const std::string &section, const std::string &method, const QJsonObject &body,
                          QByteArray &reply, const QString &cookie) {
    if (cookie.isEmpty())
        return false;
    // Checked before the Latin-1 conversion, which would turn any other character into '?'.
    if (!isSendableCookie(cookie))
        return false;
    const QString url = serviceUrl(section, method);
    if (url.isEmpty()) {
        qWarning().noquote() << "no address configured for" << QString::fromStdString(section)
                             << QString::fromStdString(method) << "in config.txt";
        return false;
    }
    HttpApi http;
    return http.postJsonWithCookie(url, RequestBody::encode(body), reply, cookie.toLatin1());
}

QVariantMap DBUtils::parseReply(const QByteArray &reply) {
    return QJsonDocument::fromJson(reply).object().toVariantMap();
}

QString DBUtils::newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
