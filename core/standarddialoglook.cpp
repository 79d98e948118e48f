#include "standarddialoglook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Every widget kind the four dialogs are made of, so nothing of an inherited dark rule shows.
const char kLook[] = R"(
QWidget { background-color: #f0f0f0; color: #1e1e1e; }
QLabel, QCheckBox, QRadioButton, QGroupBox { background-color: transparent; }
QLineEdit, QComboBox, QAbstractSpinBox, QAbstractItemView, QPlainTextEdit, QTextEdit {
    background-color: #ffffff; color: #1e1e1e; border: 1px solid #a0a0a0; border-radius: 2px;
    selection-background-color: #2d8dfa; selection-color: #ffffff; padding: 1px 2px; }
QComboBox QAbstractItemView { border: 1px solid #a0a0a0; }
QAbstractItemView::item:selected { background-color: #2d8dfa; color: #ffffff; }
QAbstractItemView::item:hover { background-color: #dcecfc; color: #1e1e1e; }
QHeaderView::section { background-color: #e6e6e6; color: #1e1e1e; border: none;
    border-right: 1px solid #c8c8c8; border-bottom: 1px solid #c8c8c8; padding: 3px 6px; }
QPushButton { background-color: #e6e6e6; color: #1e1e1e; border: 1px solid #a0a0a0; border-radius: 2px;
    padding: 4px 14px; min-width: 60px; }
QPushButton:default { border-color: #2d8dfa; }
QPushButton:hover { background-color: #dcecfc; border-color: #2d8dfa; }
QPushButton:pressed { background-color: #c4e0fc; }
QToolButton { background-color: transparent; border: 1px solid transparent; border-radius: 2px; padding: 2px; }
QToolButton:hover { background-color: #dcecfc; border-color: #a0a0a0; }
QPushButton:disabled, QToolButton:disabled, QLabel:disabled, QLineEdit:disabled { color: #8c8c8c; }
QScrollBar:vertical { background-color: #f0f0f0; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background-color: #f0f0f0; height: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { background-color: #c1c1c1; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: #c1c1c1; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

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
    return QString::fromLatin1(kLook);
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
