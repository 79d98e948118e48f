#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps the menus' letter shortcuts ("L", "C, O", ...) from taking the letters that the user
// types into a drawing: in the window of `scope`, while the keyboard focus is on a widget that
// types into a command line (the drawing or its command line), a plain printable key (no Ctrl,
// Alt or Meta) is claimed for typing. With the focus anywhere else the letter shortcuts act as
// usual; Ctrl and Alt shortcuts are never held back.
class MenuShortcutGate : public QObject {
  public:
    // Lives as a child of `scope`; `typesCommands` answers whether keys on this focus widget are
    // typed into a command line.
    MenuShortcutGate(QWidget *scope, std::function<bool(QWidget *focus)> typesCommands);
    ~MenuShortcutGate() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QPointer<QWidget> m_scope;
    std::function<bool(QWidget *)> m_typesCommands;
};
