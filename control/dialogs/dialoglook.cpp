#include "dialoglook.h"

#include "lightdialoglook.h"

#include <QWidget>

void applyEngineDialogLook(QWidget *dialog) {
    if (!dialog || !dialog->styleSheet().isEmpty())
        return;
    // A style sheet set on an unpolished widget reaches children polished earlier (the button
    // box's buttons are, for their size hints) only when the widget itself is polished first.
    dialog->ensurePolished();
    dialog->setStyleSheet(QString::fromLatin1(LightDialogLook::kStyleSheet));
}
