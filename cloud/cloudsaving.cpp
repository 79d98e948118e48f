/*
 * Binds the steps of a cloud save to the storage and backend clients. The lambdas capture nothing
 * and fetch the singletons at each call, so building the service touches neither client.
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
        return DBUtils::getInstance()->updateFile(id, QString(), QString(), -1, tagId, cookie, key,
                                                  QString());
    };
    service.findRecordByName = [](const QString &fileName, const UserInfo &user, int &id) {
        QMap<int, FileParam> listed;
        if (!DBUtils::getInstance()->listFiles(-1, user.getCookie(), user.getOrgId(), fileName, listed))
            return false;
        // The name is compared again, exactly and with case. QMap runs in ascending key order, so
        // of ids 3 and 7 with the same name 7 wins. No match gives -1 and still returns true;
        // false means the listing failed and id is untouched.
        id = -1;
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            if (it.value().fileName == fileName)
                id = it.key();
        return true;
    };
    return service;
}
