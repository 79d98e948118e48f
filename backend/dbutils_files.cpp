// DBUtils on the drawing-record service "FileService".
#include "dbutils.h"

#include "httpapi.h"
#include "jsonread.h"
#include "requestbody.h"

#include <QDebug>

namespace {

const std::string kFileService = "FileService";

// Fills the fields a record reply carries, the id excepted; everything else keeps its value.
void fillRecord(const QVariantMap &from, FileParam &record) {
    // Each field below is assigned even when the reply lacks its key: the lookup then yields an
    // invalid QVariant, and what the reader makes of it replaces the old value.
    record.approver = readText(from.value(QStringLiteral("approver")));
    record.approverId = readText(from.value(QStringLiteral("approverId")));
    record.fileName = readText(from.value(QStringLiteral("fileName")));
    record.filePath = readText(from.value(QStringLiteral("filePath")));
    record.fileType = readText(from.value(QStringLiteral("fileType")));
    record.organId = readText(from.value(QStringLiteral("organId")));
    record.tenantId = readText(from.value(QStringLiteral("tenantId")));
    record.schemeId = readText(from.value(QStringLiteral("schemeId")));
    record.schemeName = readText(from.value(QStringLiteral("schemeName")));
    record.status = readInt(from.value(QStringLiteral("status")));
    record.tagId = readInt(from.value(QStringLiteral("tagId")));
    record.createTime = readText(from.value(QStringLiteral("createTime")));
    record.modifyTime = readText(from.value(QStringLiteral("modifyTime")));
}

// A listed element's id, when it has one that is not null.
bool elementId(const QVariant &element, int &id) {
    const QVariantMap object = element.toMap();
    const QVariant value = object.value(QStringLiteral("id"));
    // An element that is not an object turns into an empty map, so it is rejected here like one
    // without an id. On false the caller's id keeps its value.
    if (!value.isValid() || value.isNull())
        return false;
    id = readInt(value);
    return true;
}

// Shared by both list calls. A missing "data" converts to an empty list, so their loops simply do
// not run.
QVariantList replyData(const QByteArray &reply) {
    return DBUtils::parseReply(reply).value(QStringLiteral("data")).toList();
}

} // namespace

// Unlike the other calls here, this one takes the cookie from the record's userInfo and posts
// through HttpApi itself instead of postService. True means the service accepted the record;
// *newId can still be -1 if the reply names no positive id.
bool DBUtils::addFile(const FileParam &record, int *newId) {
    // Set before any early return, so a failed call cannot leave an old id behind. newId may be
    // null when the caller does not need it.
    if (newId)
        *newId = -1;
    const QString cookie = record.userInfo.getCookie();
    if (cookie.isEmpty())
        return false;
    QJsonObject body;
    // Organisation, user and tenant come from userInfo; the record's own organId and tenantId are
    // not sent.
    body.insert(QStringLiteral("organId"), record.userInfo.getOrgId());
    body.insert(QStringLiteral("userName"), record.userInfo.getUserName());
    body.insert(QStringLiteral("fileName"), record.fileName);
    body.insert(QStringLiteral("fileType"), record.fileType);
    body.insert(QStringLiteral("filePath"), record.filePath);
    body.insert(QStringLiteral("tagId"), record.tagId);
    // Fixed at 0 for a new record, whatever record.status holds; updateFile can send another
    // status later.
    body.insert(QStringLiteral("status"), 0);
    body.insert(QStringLiteral("tenantId"), record.userInfo.getTenantId());
    const QString url = serviceUrl(kFileService, "Create");
    if (url.isEmpty()) {
        qWarning() << "no address configured for FileService Create in config.txt";
        return false;
    }
    HttpApi http;
    QByteArray reply;
    if (!http.postJsonWithCookieMap(url, RequestBody::encode(body), reply,
                                    {{QStringLiteral("cookie"), cookie}}))
        return false;
    if (newId) {
        const QVariant id =
            parseReply(reply).value(QStringLiteral("data")).toMap().value(QStringLiteral("id"));
        // Zero and negative ids count as no id: "id": 0 returns true and leaves *newId at -1,
        // while "id": 12 sets it to 12.
        if (id.isValid() && !id.isNull() && readInt(id) > 0)
            *newId = readInt(id);
    }
    return true;
}

bool DBUtils::deleteFile(int id, const QString &cookie) {
    QByteArray reply;
    return postService(kFileService, "Delete", QJsonObject{{QStringLiteral("id"), id}}, reply, cookie);
}

bool DBUtils::deleteFileRecord(int id, const QString &cookie) {
    return deleteFile(id, cookie);
}

// Optional fields go through the addIf helpers, so an empty text or a negative number means "leave
// this field out", not "clear it".
bool DBUtils::updateFile(int id, const QString &approverId, const QString &approver, int status, int tagId,
                         const QString &cookie, QString filePath, QString fileName) {
    QJsonObject body;
    RequestBody::addIfNotEmpty(body, QStringLiteral("approver"), approver);
    RequestBody::addIfNotEmpty(body, QStringLiteral("approverId"), approverId);
    RequestBody::addIfNotEmpty(body, QStringLiteral("fileName"), fileName);
    RequestBody::addIfNotEmpty(body, QStringLiteral("filePath"), filePath);
    RequestBody::addIfNotNegative(body, QStringLiteral("id"), id);
    RequestBody::addIfNotNegative(body, QStringLiteral("status"), status);
    RequestBody::addIfNotNegative(body, QStringLiteral("tagId"), tagId);
    QByteArray reply;
    return postService(kFileService, "Update", body, reply, cookie);
}

bool DBUtils::updateFileTag(int id, int tagId, const QString &cookie) {
    QJsonObject body;
    // Both numbers must be above zero to be sent, so a tagId of 0 is dropped and the request goes
    // out without it.
    if (id > 0)
        body.insert(QStringLiteral("id"), id);
    if (tagId > 0)
        body.insert(QStringLiteral("tagId"), tagId);
    QByteArray reply;
    return postService(kFileService, "Update", body, reply, cookie);
}

// Adds to `out` without clearing it: an id already present is replaced, other entries stay. A
// failed request leaves `out` untouched; an accepted one without records returns true.
bool DBUtils::listFiles(int tagId, const QString &cookie, const QString &organId, QString fileName,
                        QMap<int, FileParam> &out) {
    QJsonObject body;
    RequestBody::addIfNotEmpty(body, QStringLiteral("fileName"), fileName);
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    RequestBody::addIfNotNegative(body, QStringLiteral("tagId"), tagId);
    QByteArray reply;
    if (!postService(kFileService, "List", body, reply, cookie))
        return false;
    for (const QVariant &element : replyData(reply)) {
        int id = -1;
        if (!elementId(element, id))
            continue;
        // A fresh record per element keeps fields of the previous one from carrying over.
        FileParam record;
        fillRecord(element.toMap(), record);
        record.id = id;
        out.insert(id, record);
    }
    return true;
}

// Keeps the reply's order and repeated ids, where listFiles sorts by id and merges duplicates. A
// failed request and an empty list both give an empty result.
QList<int> DBUtils::listFileIds(int tagId, const QString &cookie, const QString &organId) {
    QJsonObject body;
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    RequestBody::addIfNotNegative(body, QStringLiteral("tagId"), tagId);
    QByteArray reply;
    QList<int> ids;
    if (!postService(kFileService, "List", body, reply, cookie))
        return ids;
    for (const QVariant &element : replyData(reply)) {
        int id = -1;
        if (elementId(element, id))
            ids.append(id);
    }
    return ids;
}

bool DBUtils::getFile(int id, const QString &cookie, FileParam &out) {
    QByteArray reply;
    if (!postService(kFileService, "Get", QJsonObject{{QStringLiteral("id"), id}}, reply, cookie))
        return false;
    // out.id keeps its value, because fillRecord skips it; a caller that needs it there sets it.
    fillRecord(parseReply(reply).value(QStringLiteral("data")).toMap(), out);
    return true;
}

// True means the query succeeded, not that a file was found; an id of -1 then says there was no
// match.
bool DBUtils::findFileByName(const QString &fileName, const QString &organId, const QString &cookie, int &id) {
    id = -1;
    QMap<int, FileParam> listed;
    if (!listFiles(-1, cookie, organId, fileName, listed))
        return false;
    // Narrows the listed records to exact, case-sensitive equality. The map runs in ascending id
    // order and the loop does not stop at a match, so the highest id wins: with 4 and 9 both
    // matching, id ends as 9.
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        if (it.value().fileName == fileName)
            id = it.key();
    return true;
}

bool DBUtils::checkFileExists(const QString &fileName, const QString &organId, const QString &cookie) {
    QJsonObject body{{QStringLiteral("fileName"), fileName}};
    RequestBody::addIfNotEmpty(body, QStringLiteral("organId"), organId);
    QByteArray reply;
    // The answer is the success of the call itself. The reply body is not looked at, so false also
    // covers a request that failed.
    return postService(kFileService, "CheckFileExit", body, reply, cookie);
}
