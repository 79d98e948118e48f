#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps the menus' letter shortcuts ("L", "C, O", ...) from taking letters that the user types
// while a command waits for input: in the window of `scope`, a plain printable key (no Ctrl, Alt
// or Meta) is then claimed for typing, wherever the keyboard focus is, as the drawing itself
// claims it. While no command runs the shortcuts act as usual. Ctrl and Alt shortcuts are never
// held back.
class MenuShortcutGate : public QObject {
  public:
    // Lives as a child of `scope`; `commandRuns` answers whether a command waits for input now.
    MenuShortcutGate(QWidget *scope, std::function<bool()> commandRuns);
    ~MenuShortcutGate() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QPointer<QWidget> m_scope;
    std::function<bool()> m_commandRuns;
};
