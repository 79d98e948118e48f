/*
 * Asks the user how to save and turns the pressed button into an enum, so callers never see
 * message-box values. Both questions go through ask(), which builds the box and runs it.
 */
#include "savequestion.h"

#include "dialogseam.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {
// These are free functions, so the translation context is named by hand; the texts are looked up
// under "MainFrame".
QString tr(const char *text) {
    return QCoreApplication::translate("MainFrame", text);
}

// A box of standard buttons captioned in our words (the seam answers by standard button);
// Escape means the cancelling button, so no close loses anything.
QMessageBox::StandardButton ask(const QString &text, QMessageBox::StandardButton defaultButton,
                                const QList<QPair<QMessageBox::StandardButton, QString>> &buttons) {
    QMessageBox box(QMessageBox::Question, tr("提示"), text, QMessageBox::NoButton);
    for (const auto &[button, caption] : buttons)
        box.addButton(button)->setText(caption);
    // Must follow the loop: the box can only make a button the default once it has been added.
    box.setDefaultButton(defaultButton);
    return DialogSeam::exec(box);
}
} // namespace

CloseAnswer askSaveBeforeClose() {
    switch (ask(tr("当前文件有未保存的内容\n需要保存当前文档吗?"), QMessageBox::Save,
                {{QMessageBox::Save, tr("保存")},
                 {QMessageBox::Discard, tr("不保存")},
                 {QMessageBox::Cancel, tr("取消")}})) {
    case QMessageBox::Save:
        return CloseAnswer::Save;
    case QMessageBox::Discard:
        return CloseAnswer::DontSave;
    // Any answer but the two above counts as cancel, so an unexpected one neither saves nor
    // discards.
    default:
        return CloseAnswer::Cancel;
    }
}

NewDrawingSaveAnswer askSaveNewDrawing() {
    // Apply merely identifies the cloud button here; its caption is replaced, and the switch below
    // maps it to SaveCloud.
    const QMessageBox::StandardButton answer = ask(tr("需要保存当前文档吗?"), QMessageBox::Save,
                                                   {{QMessageBox::Save, tr("保存本地")},
                                                    {QMessageBox::Apply, tr("保存云端")},
                                                    {QMessageBox::Cancel, tr("取消")}});
    switch (answer) {
    case QMessageBox::Save:
        return NewDrawingSaveAnswer::SaveLocal;
    case QMessageBox::Apply:
        return NewDrawingSaveAnswer::SaveCloud;
    default:
        return NewDrawingSaveAnswer::Cancel;
    }
}
