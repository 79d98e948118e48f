#pragma once

#include <QString>

// <program folder>/cloudFile, where drawings opened from the cloud are downloaded before they
// open; created (with missing parents) whenever it is found missing.
QString GetCloudFileDir();
// True when `path` names a file directly inside that folder (the only files a cloud open may
// write and delete).
bool isCloudFileCopy(const QString &path);
