#include "dialoglook.h"

#include "lightdialoglook.h"

#include <QWidget>

namespace {
// What the engine's dialogs add to the one light look: the arrows of spin and combo boxes, and tab
// bars (the drawing tabs' dark rule reaches them otherwise). Later rules win, so these follow the
// shared sheet.
const char kEngineLook[] = R"(
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 14px; border-left: 1px solid #c8c8c8;
    background-color: #f6f6f6; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background-color: #dcecfc; }
QAbstractSpinBox::up-arrow { image: url(:/dialoglook/spin-up.svg); width: 8px; height: 5px; }
QAbstractSpinBox::down-arrow { image: url(:/dialoglook/spin-down.svg); width: 8px; height: 5px; }
QComboBox::drop-down { width: 16px; border-left: 1px solid #c8c8c8; background-color: #f6f6f6; }
QComboBox::down-arrow { image: url(:/dialoglook/spin-down.svg); width: 8px; height: 5px; }
QTabWidget::pane { background-color: #f0f0f0; border: 1px solid #c8c8c8; top: -1px; }
QTabBar::tab { background-color: #e6e6e6; color: #1e1e1e; border: 1px solid #c8c8c8; padding: 3px 10px;
    min-width: 0; min-height: 0; }
QTabBar::tab:selected { background-color: #f0f0f0; border-bottom-color: #f0f0f0; }
QTabBar::tab:hover { background-color: #dcecfc; }
)";
} // namespace

void applyEngineDialogLook(QWidget *dialog) {
    if (!dialog || !dialog->styleSheet().isEmpty())
        return;
    // The arrows of spin and combo boxes; a static library's resources are linked only when named.
    Q_INIT_RESOURCE(dialoglook);
    // A style sheet set on an unpolished widget reaches children polished earlier (the button
    // box's buttons are, for their size hints) only when the widget itself is polished first.
    dialog->ensurePolished();
    dialog->setStyleSheet(QString::fromLatin1(LightDialogLook::kStyleSheet) + QString::fromLatin1(kEngineLook));
}
