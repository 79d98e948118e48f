// DBUtils on the label service "FileTagService", the update information "UpdateExE" and the
// tenant lookup "getAllInfo".
#include "dbutils.h"

#include "jsonread.h"
#include "requestbody.h"

namespace {

const std::string kTagService = "FileTagService";

} // namespace

// Returns the new label's id, or 0 when the request failed or the reply held no usable id. The one
// name is sent as both tagCode and tagName; updateTag can set them apart.
int DBUtils::addTag(const QString &organId, const QString &tagName, const QString &tenantId,
                    const QString &cookie) {
    const QJsonObject body{{QStringLiteral("organId"), organId},
                           {QStringLiteral("tagCode"), tagName},
                           {QStringLiteral("tagName"), tagName},
                           {QStringLiteral("tenantId"), tenantId}};
    QByteArray reply;
    if (!postService(kTagService, "Create", body, reply, cookie))
        return 0;
    const QString id =
        readText(parseReply(reply).value(QStringLiteral("data")).toMap().value(QStringLiteral("id")));
    // toInt yields 0 for text that is not a whole number, so "17" gives 17 and "abc" gives 0, the
    // same value as a failure.
    return id.isEmpty() ? 0 : id.toInt();
}

bool DBUtils::deleteTag(int id, const QString &cookie) {
    QByteArray reply;
    return postService(kTagService, "Delete", QJsonObject{{QStringLiteral("id"), id}}, reply, cookie);
}

bool DBUtils::updateTag(int id, const QString &cookie, const QString &organId, const QString &tagCode,
                        const QString &tagName, const QString &tenantId) {
    QJsonObject body;
    RequestBody::addIfNotNegative(body, QStringLiteral("id"), id);
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    RequestBody::addIfNotEmpty(body, QStringLiteral("tagCode"), tagCode);
    RequestBody::addIfNotEmpty(body, QStringLiteral("tagName"), tagName);
    RequestBody::addIfNotEmpty(body, QStringLiteral("tenantId"), tenantId);
    QByteArray reply;
    return postService(kTagService, "Update", body, reply, cookie);
}

// Maps id to name. Ids are text, so the map sorts them as strings, "10" before "9". A failed
// request looks the same as a list without labels: both give an empty map.
QMap<QString, QString> DBUtils::listTags(const QString &organId, const QString &cookie) {
    QJsonObject body{{QStringLiteral("isDelete"), 0}};
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    QByteArray reply;
    QMap<QString, QString> tags;
    if (!postService(kTagService, "List", body, reply, cookie))
        return tags;
    for (const QVariant &element : parseReply(reply).value(QStringLiteral("data")).toList()) {
        const QVariantMap tag = element.toMap();
        const QString id = readText(tag.value(QStringLiteral("id")));
        // An element without an id gets an empty name too, so the single test below skips elements
        // lacking either one.
        const QString name = id.isEmpty() ? QString() : readText(tag.value(QStringLiteral("tagName")));
        if (!name.isEmpty())
            tags.insert(id, name);
    }
    return tags;
}

// Flattens TagCheck to a number. Absent and Failed both become 0; a caller that must tell them
// apart needs checkTagName.
int DBUtils::checkTagNameExists(const QString &tagName, const QString &organId, const QString &cookie) {
    switch (checkTagName(tagName, organId, cookie)) {
    case TagCheck::Exists:
        return 1;
    case TagCheck::Expired:
        return 2;
    default:
        return 0;
    }
}

DBUtils::TagCheck DBUtils::checkTagName(const QString &tagName, const QString &organId,
                                        const QString &cookie) {
    QJsonObject body{{QStringLiteral("isDelete"), 0}};
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    RequestBody::addIfNotEmpty(body, QStringLiteral("tagName"), tagName);
    QByteArray reply;
    // Any listed element counts as a match; its name is not compared again here, unlike in
    // findFileByName.
    if (postService(kTagService, "List", body, reply, cookie))
        return parseReply(reply).value(QStringLiteral("data")).toList().isEmpty() ? TagCheck::Absent
                                                                                  : TagCheck::Exists;
    // The reply is still read after a failed call, because its "code" tells an expired session
    // from other failures. This relies on the body being handed back on failure, and 999 is the
    // same code HttpApi::postJsonWithCookie tests for.
    return readInt(parseReply(reply).value(QStringLiteral("code"))) == 999 ? TagCheck::Expired
                                                                           : TagCheck::Failed;
}

bool DBUtils::getUpdateData(const QString &organId, const QString &cookie, QVariantMap &out) {
    QJsonObject body{{QStringLiteral("isDelete"), 0}};
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    QByteArray reply;
    if (!postService("UpdateExE", "GetUpdateData", body, reply, cookie))
        return false;
    // The payload sits one level deeper than in the other replies, under "result" and then "data".
    const QVariantMap data =
        parseReply(reply).value(QStringLiteral("result")).toMap().value(QStringLiteral("data")).toMap();
    // An empty or missing payload counts as failure, and `out` is assigned only after this test,
    // so it keeps its old content on false.
    if (data.isEmpty())
        return false;
    out = data;
    return true;
}

// True says only that the request succeeded: tenantId is then overwritten even if the reply lacks
// the key. On false it is unchanged.
bool DBUtils::getTenantId(QString cookie, QString &tenantId) {
    QByteArray reply;
    if (!postService("getAllInfo", "getTenantid", QJsonObject(), reply, cookie))
        return false;
    tenantId =
        readText(parseReply(reply).value(QStringLiteral("data")).toMap().value(QStringLiteral("tenantId")));
    return true;
}
