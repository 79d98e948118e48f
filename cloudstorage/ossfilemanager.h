#pragma once

#include <QString>

#include <string>

class StorageClient;
struct StorageOutcome;
struct FileParam;
class UserInfo;

// The process-wide client of the cloud storage that holds saved drawings. It reads the storage
// account from the configuration's "Oss" section once, when first used, and keeps it for the run.
// Every operation builds its own storage connection, so calls from several threads share nothing
// that changes. Nothing here shows a message: callers turn false into their own.
class OssFileManager {
  public:
    // The one instance, created on first use from whichever thread, destroyed at exit.
    static OssFileManager *instance();

    OssFileManager(const OssFileManager &) = delete;
    OssFileManager &operator=(const OssFileManager &) = delete;

    // Uploads the file under "TarnwickCadUserSave/" + the user's folder + a new object name + "."
    // + the file's suffix, with up to 3 attempts. `key` receives the key before the first attempt.
    // False at once, `key` untouched, when localPath is empty or names no regular file.
    bool uploadFile(const QString &localPath, const UserInfo &user, QString &key);
    // Writes the object into localPath; a key without "TarnwickCadUserSave" in it is taken as
    // relative to that root folder. A failed download leaves an existing localPath as it was.
    bool DownloadFile(QString key, QString localPath);
    // Uploads under a key given by the caller; one line per failed attempt, up to 3 attempts.
    bool uploadFileToKey(QString key, QString localPath);
    // The object of user folder + file name of the record (no root folder in front).
    bool downloadFileOfRecord(const FileParam &record, const QString &localPath);
    bool deleteFileOfRecord(const FileParam &record);
    bool deleteFile(const QString &key);
    // Empties <program folder>/temp/ (creating it when missing) and returns its path, "/" at the end.
    QString resetTempFolder();
    // A new random UUID: 36 lower-case characters, 8-4-4-4-12, no braces.
    static QString newObjectName();

    // Seconds a transfer may take in all however its bytes trickle in, plus a second for every
    // 32 KiB it moves (see StorageClientOptions); 120 unless changed. The operations block their
    // thread that long at most: callers run them on a pool worker, never on the GUI thread.
    static void setTransferDeadline(int seconds);
    static int transferDeadline();

  private:
    OssFileManager();
    ~OssFileManager() = default;
    void loadConfig();
    StorageClient makeClient() const;
    bool putWithRetries(const QString &key, const QString &localPath);

    std::string accessKeyId;
    std::string accessKeySecret;
    std::string endpoint;
    std::string bucketName;
    QString configText;
};
