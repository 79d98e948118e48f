#include "standarddialoglook.h"

#include "lightdialoglook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
bool isStandardDialog(QWidget *widget) {
    return qobject_cast<QFileDialog *>(widget) || qobject_cast<QMessageBox *>(widget) ||
           qobject_cast<QInputDialog *>(widget) || qobject_cast<QColorDialog *>(widget);
}
} // namespace

StandardDialogLook::StandardDialogLook(QObject *parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

StandardDialogLook::~StandardDialogLook() {
    qApp->removeEventFilter(this);
}

QString StandardDialogLook::styleSheet() {
    return QString::fromLatin1(LightDialogLook::kStyleSheet);
}

bool StandardDialogLook::apply(QWidget *dialog) {
    if (!dialog || !dialog->isWindow() || !isStandardDialog(dialog) || !dialog->styleSheet().isEmpty())
        return false;
    // Polished first, so that the new sheet reaches children that were polished before it.
    dialog->ensurePolished();
    dialog->setStyleSheet(styleSheet());
    // A message box fixed its size and its buttons' widths in the inherited look; the sheet's
    // padding makes the buttons wider, so it sizes itself again (setText does) or texts are cut.
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        for (QAbstractButton *button : box->buttons())
            button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
        box->setText(box->text());
    }
    return true;
}

bool StandardDialogLook::eventFilter(QObject *watched, QEvent *event) {
    // Show reaches the dialog before it is mapped, so it never shows in the inherited colours.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        apply(static_cast<QWidget *>(watched));
    return false;
}
