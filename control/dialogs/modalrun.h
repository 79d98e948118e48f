#pragma once

#include "dialoglook.h"

#include <QDialog>
#include <QPointer>
#include <functional>

// Shows a dialog made with `new` modally and deletes it afterwards, unless it went with its parent
// meanwhile (something deleted the parent while the dialog's event loop ran). `accepted` runs only
// when the dialog was accepted and still exists; the result tells whether it ran.
template <typename Dialog> bool runModal(Dialog *dialog, const std::function<void(Dialog &)> &accepted) {
    QPointer<Dialog> guard(dialog);
    applyEngineDialogLook(dialog);
    const int result = dialog->exec();
    const bool ok = guard && result == QDialog::Accepted;
    if (ok && accepted)
        accepted(*guard);
    delete guard.data();
    return ok;
}
