/*
 * Routes message boxes and file dialogs to an installed handler, or to the real Qt dialog when
 * there is none. The four message helpers build their box in simpleBox and hand it to exec, which
 * also takes boxes built by callers, so a single handler sees them all; the open and save dialogs
 * have one handler each. The handlers are process-wide and unlocked, so installing one affects
 * every caller.
 */
#include "dialogseam.h"

#include <QAbstractButton>
#include <QFileDialog>

namespace DialogSeam {
namespace {
// A function-local static is built on first use, so a handler can be installed even during static
// initialisation. It starts empty, which means the real dialog.
MessageHandler &messageHandler() {
    static MessageHandler handler;
    return handler;
}
FileHandler &openHandler() {
    static FileHandler handler;
    return handler;
}
FileHandler &saveHandler() {
    static FileHandler handler;
    return handler;
}

QMessageBox::StandardButton simpleBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                      const QString &text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    return exec(box);
}
} // namespace

MessageHandler setMessageHandler(MessageHandler handler) {
    // After the swap the parameter holds the former handler, ready to be returned.
    std::swap(messageHandler(), handler);
    return handler;
}
FileHandler setOpenFileHandler(FileHandler handler) {
    std::swap(openHandler(), handler);
    return handler;
}
FileHandler setSaveFileHandler(FileHandler handler) {
    std::swap(saveHandler(), handler);
    return handler;
}

QMessageBox::StandardButton exec(QMessageBox &box) {
    if (!messageHandler()) {
        box.exec();
        // A clicked button that is not a standard one comes back as NoButton, so callers with
        // custom buttons must ask the box itself.
        return box.standardButton(box.clickedButton());
    }
    const MessageRequest request{box.icon(), box.windowTitle(), box.text(), box.standardButtons()};
    const QMessageBox::StandardButton answer = messageHandler()(request);
    // Clicking runs whatever the caller connected to the button, as a user's click would. If the
    // box has no such button nothing is clicked, yet the answer is still returned.
    if (QAbstractButton *button = box.button(answer))
        button->click();
    return answer;
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons) {
    return simpleBox(parent, QMessageBox::Critical, title, text, buttons);
}
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons) {
    return simpleBox(parent, QMessageBox::Warning, title, text, buttons);
}
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons) {
    return simpleBox(parent, QMessageBox::Information, title, text, buttons);
}
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons) {
    return simpleBox(parent, QMessageBox::Question, title, text, buttons);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter) {
    if (openHandler())
        return openHandler()(caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                        QString *selectedFilter) {
    if (saveHandler())
        return saveHandler()(caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter);
}

MessageRecorder::MessageRecorder(QMessageBox::StandardButton answer) : answer(answer) {
    // The lambda reads the member, not the constructor's parameter, so changing `answer` later
    // affects the boxes that follow. It holds a pointer to this object, which must therefore stay
    // at its address while installed.
    m_previous = setMessageHandler([this](const MessageRequest &request) {
        messages << request;
        return this->answer;
    });
}

MessageRecorder::~MessageRecorder() {
    // Puts back whatever was installed at construction, so nested recorders must end in reverse
    // order of creation; otherwise a handler pointing to a dead recorder could be reinstalled.
    setMessageHandler(m_previous);
}

} // namespace DialogSeam
