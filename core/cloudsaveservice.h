#pragma once

#include "fileparam.h"

#include <QString>

#include <functional>

class UserInfo;

// What a drawing view needs of cloud storage and the backend to save itself to the cloud. The
// core stands below the cloud library, so the program installs the cloud's implementation at
// start-up (tests install it too); without one a cloud save fails with its message.
struct CloudSaveService {
    // Uploads the local file for the user; `key` receives the new object's key. May run on a
    // pool worker. False when the upload failed.
    std::function<bool(const QString &localPath, const UserInfo &user, QString &key)> upload;
    // Creates a backend record; `id` receives its id (-1 when the reply names none).
    std::function<bool(const FileParam &record, int &id)> addRecord;
    // Points record `id` at a new object key, and at label `tagId` unless it is negative.
    std::function<bool(int id, int tagId, const QString &key, const QString &cookie)> updateRecord;
    // The id of the last listed record of the organisation with exactly this name (-1 when
    // there is none); false when the listing failed.
    std::function<bool(const QString &fileName, const UserInfo &user, int &id)> findRecordByName;
};

void setCloudSaveService(CloudSaveService service);
const CloudSaveService &cloudSaveService();
