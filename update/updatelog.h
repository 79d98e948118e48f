#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The updater's messages: on its standard output, and appended to a file of their own in the
// installation's log folder, "log/update-<date><time>.txt", so that a failed install says why
// where the program's own logs lie. As those, the folder is the user's alone (0700) and so is the
// file (0600); each line carries its time and ends in "\r\n". A folder that cannot be written
// loses the file's lines, never the standard output's.
class UpdateLog : public QIODevice {
  public:
    explicit UpdateLog(const QString &installFolder);
    ~UpdateLog() override;

    // The file the lines go to (made with the first line).
    QString filePath() const { return m_path; }

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

  private:
    void appendLine(const QByteArray &line);

    QString m_folder;
    QString m_path;
    QByteArray m_partial; // the start of a line whose end has not come yet
    int m_fd = -1;
    bool m_failed = false;
};
