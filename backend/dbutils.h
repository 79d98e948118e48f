#pragma once

#include "fileparam.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <string>

// The program's client of the backend's record services: drawing records ("FileService"),
// labels ("FileTagService"), update information ("UpdateExE") and the tenant lookup
// ("getAllInfo"). Each operation POSTs one compact JSON body with the user's cookie and blocks
// (keeping the GUI live) until the reply is in. An empty cookie gives the failure value with
// nothing sent; "code" 999 in an unsuccessful reply shows the expired sign-in box first.
class DBUtils : public QObject {
    Q_OBJECT
  public:
    // The process-wide client; it reads config.txt on first use, so call it after the
    // application object exists.
    static DBUtils *getInstance();
    // A client with its own reading of config.txt (tests point a fresh one at a new testbed).
    explicit DBUtils(QObject *parent = nullptr);

    // Base URL of `section` followed directly by its `method` path, as configured ("" when absent).
    QString serviceUrl(const std::string &section, const std::string &method) const;
    // The generic call: true exactly when the reply's "success" is true; `reply` receives the raw
    // body (untouched when the cookie is empty).
    bool postService(const std::string &section, const std::string &method, const QJsonObject &body,
                     QByteArray &reply, const QString &cookie);
    // The reply's top-level object as a map; empty when the reply is not a JSON object.
    static QVariantMap parseReply(const QByteArray &reply);
    // A random UUID: 36 lower-case characters in 8-4-4-4-12 groups, no braces.
    static QString newUuid();

    // Drawing records. `newId` (optional) receives the created record's id, -1 when the reply
    // names none.
    bool addFile(const FileParam &record, int *newId = nullptr);
    bool deleteFile(int id, const QString &cookie);
    bool deleteFileRecord(int id, const QString &cookie);
    // -1 and "" leave a field unchanged.
    bool updateFile(int id, const QString &approverId, const QString &approver, int status, int tagId,
                    const QString &cookie, QString filePath, QString fileName);
    // Sends id and tagId only when greater than 0.
    bool updateFileTag(int id, int tagId, const QString &cookie);
    // Adds the listed records to `out` by id (not cleared first); tagId -1 lists every label.
    bool listFiles(int tagId, const QString &cookie, const QString &organId, QString fileName,
                   QMap<int, FileParam> &out);
    QList<int> listFileIds(int tagId, const QString &cookie, const QString &organId);
    // Fills `out`'s fields from the record, its id excepted.
    bool getFile(int id, const QString &cookie, FileParam &out);
    // True when the organisation already holds a record of that name.
    bool checkFileExists(const QString &fileName, const QString &organId, const QString &cookie);
    // The one way the program decides that a drawing of this name is in the cloud: the id of the
    // organisation's record named exactly `fileName` (-1 when there is none) in `id`; false when
    // the listing failed. Saving over it, asking before that, and refusing a rename to a taken
    // name all go by it.
    bool findFileByName(const QString &fileName, const QString &organId, const QString &cookie, int &id);

    // Labels: the new label's id, 0 when none was created.
    int addTag(const QString &organId, const QString &tagName, const QString &tenantId,
               const QString &cookie);
    bool deleteTag(int id, const QString &cookie);
    bool updateTag(int id, const QString &cookie, const QString &organId, const QString &tagCode,
                   const QString &tagName, const QString &tenantId);
    // Label id as text -> name, ordered by the id text; empty on failure.
    QMap<QString, QString> listTags(const QString &organId, const QString &cookie);
    // 1 a label of that name exists, 0 none or the check failed, 2 the sign-in has expired.
    int checkTagNameExists(const QString &tagName, const QString &organId, const QString &cookie);
    // The same check with a failed call kept apart from an absent label.
    enum class TagCheck { Absent, Exists, Failed, Expired };
    TagCheck checkTagName(const QString &tagName, const QString &organId, const QString &cookie);

    // The newest release's information ("VerSion", "x64OssRoot", "UpdateExeName", ...).
    bool getUpdateData(const QString &organId, const QString &cookie, QVariantMap &out);
    // The signed-in user's tenant; `tenantId` is untouched on failure.
    bool getTenantId(QString cookie, QString &tenantId);

  private:
    QString configText;
};
