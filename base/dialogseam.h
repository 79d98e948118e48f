#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// The one way the program runs a modal message box or file dialog. Tests install handlers
// that read what would be shown and answer it, so nothing ever waits for a human.
namespace DialogSeam {

struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Receives every message box about to be shown and returns the button it answers with.
using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
// Receives (caption, folder, filter) of a file dialog and returns the chosen path ("" = cancel).
using FileHandler = std::function<QString(const QString &, const QString &, const QString &)>;

// Installs a handler until it is replaced or reset with an empty function; returns the previous one.
MessageHandler setMessageHandler(MessageHandler handler);
FileHandler setOpenFileHandler(FileHandler handler);
FileHandler setSaveFileHandler(FileHandler handler);

// Runs a box that a caller built itself (custom buttons, styles). With a handler installed the
// box is not shown: the answer's button is clicked on it and returned; a custom button is
// found by its standard role through `QMessageBox::button`.
QMessageBox::StandardButton exec(QMessageBox &box);

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                            QMessageBox::No);

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);
// `selectedFilter` (optional) starts the dialog on that filter and receives the one chosen; a
// test's handler leaves it as it was.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                        QString *selectedFilter = nullptr);

// For tests: records every message box and answers each with `answer` while it lives.
class MessageRecorder {
  public:
    explicit MessageRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageRecorder();
    QList<MessageRequest> messages;
    QMessageBox::StandardButton answer;

  private:
    MessageHandler m_previous;
};

} // namespace DialogSeam
