/*
 * Builds the save service from four functions that forward to the shared storage and backend
 * clients, each fetching its client at the moment of the call.
 */
#include "cloudsaving.h"

#include "dbutils.h"
#include "ossfilemanager.h"
#include "userinfo.h"

CloudSaveService platformCloudSaveService() {
    CloudSaveService service;
    service.upload = [](const QString &localPath, const UserInfo &user, QString &key) {
        return OssFileManager::instance()->uploadFile(localPath, user, key);
    };
    service.addRecord = [](const FileParam &record, int &id) {
        return DBUtils::getInstance()->addFile(record, &id);
    };
    service.updateRecord = [](int id, int tagId, const QString &key, const QString &cookie) {
        // Only the label and the object key carry values; the file name, the last argument, goes
        // empty.
        return DBUtils::getInstance()->updateFile(id, QString(), QString(), -1, tagId, cookie, key,
                                                  QString());
    };
    service.findRecordByName = [](const QString &fileName, const UserInfo &user, int &id) {
        return DBUtils::getInstance()->findFileByName(fileName, user.getOrgId(), user.getCookie(), id);
    };
    return service;
}
