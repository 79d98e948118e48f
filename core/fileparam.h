#pragma once

#include "userinfo.h"

#include <QMetaType>
#include <QString>

// The record of one drawing, wherever it is opened, shown, saved or filed in the cloud.
// A plain value: each drawing view keeps its own copy.
struct FileParam {
    FileParam();

    int id = -1;          // backend record id of a drawing opened from the cloud, else -1
    QString fileName;     // local: base name up to the first dot; new: "Drawing<n>"; cloud: record name
    QString fileType;     // local: the part after the last dot (dwg, dxf)
    QString fileFolder;   // absolute folder of a local file; empty for new and cloud drawings
    QString filePath;     // object key in cloud storage
    int tagId = 0;        // cloud label id
    int fileSource = 0;   // 0 new, 1 local file, 2 cloud
    int reserved = 0;     // carried only
    QString approverId;
    QString approver;
    QString schemeId;
    QString schemeName;
    UserInfo userInfo;    // the user signed in when a cloud save began
    QString organId;
    QString tenantId;
    int status = 0;
    QString createTime;   // as the backend sends it
    QString modifyTime;   // as the backend sends it
    // The full path of the local file that was opened. A name with several dots cannot be
    // rebuilt from fileFolder, fileName and fileType, and a save must write the file it opened.
    QString localFilePath;
};

Q_DECLARE_METATYPE(FileParam)
