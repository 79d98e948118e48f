#pragma once

#include <QObject>

class QWidget;

// One readable look for Qt's standard dialogs (file dialog, message box, input dialog, colour
// dialog). Style sheets cascade to every widget below, dialogs included, so the main window's
// dark backgrounds would reach into them with their black texts; each such dialog gets a complete
// light style sheet of its own instead, just before it first shows. A dialog that already has a
// style sheet of its own keeps it.
class StandardDialogLook : public QObject {
  public:
    // Watches every widget of the application while it lives.
    explicit StandardDialogLook(QObject *parent = nullptr);
    ~StandardDialogLook() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The style sheet the dialogs get.
    static QString styleSheet();
    // Gives `dialog` the look when it is a standard dialog without a style sheet of its own.
    static bool apply(QWidget *dialog);
};
