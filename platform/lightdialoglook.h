#pragma once

// The one light look of dialogs: the engine's own dialogs and Qt's standard dialogs shown by the
// program. Style sheets cascade from a host's dark windows into every dialog below them, so each
// such dialog gets this complete sheet of its own, covering every widget kind dialogs are made
// of, so nothing of an inherited dark rule shows through. A header only, so the engine module
// uses it without linking anything of the program.
namespace LightDialogLook {

inline constexpr char kStyleSheet[] = R"(
QWidget { background-color: #f0f0f0; color: #1e1e1e; }
QLabel { background-color: transparent; }
/* Check boxes and radio buttons outline their indicators in a shade of their own background:
   on a transparent one the box and the circle vanish. */
QCheckBox, QRadioButton { background-color: #f0f0f0; }
QGroupBox { background-color: transparent; border: 1px solid #c8c8c8; border-radius: 3px; margin-top: 14px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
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
QToolButton:hover { background-color: #dcecfc; border-color: #2d8dfa; }
QPushButton:disabled, QToolButton:disabled, QLabel:disabled, QCheckBox:disabled, QLineEdit:disabled { color: #8c8c8c; }
QScrollBar:vertical { background-color: #f0f0f0; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background-color: #f0f0f0; height: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { background-color: #c1c1c1; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: #c1c1c1; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

} // namespace LightDialogLook
