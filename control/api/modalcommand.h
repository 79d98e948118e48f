#pragma once

#include "command.h"
#include "dialoglook.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class DrawControl;

// A command whose work is a modal dialog, shown from start(). While the dialog's event loop runs,
// the host may end the command (a new command, StopAllCommand) or the control itself: the
// dispatcher then deletes the command while start() is still on the stack. So the work is a free
// function that keeps its state in locals, and `Show` tells it whether the command still stands.
class ModalCommand : public Command {
  public:
    // Shows a dialog made with `new` (parent: the control) modally and deletes it afterwards.
    // `accepted` runs on OK while the dialog exists; false when cancelled, or when the command
    // ended meanwhile, after which the work must return without touching the control.
    class Show {
      public:
        template <typename Dialog>
        bool operator()(Dialog *dialog, const std::function<void(Dialog &)> &accepted) const;

      private:
        friend class ModalCommand;
        struct State {
            bool alive = true;
            QPointer<QDialog> dialog;
        };
        std::shared_ptr<State> m_state;
    };
    using Work = void (*)(DrawControl &control, const Show &show);

    ModalCommand(const QString &name, DrawControl &control, Work work);
    ~ModalCommand() override;

    void start() override;
    void cancel() override;

  private:
    DrawControl &m_control;
    Work m_work;
    std::shared_ptr<Show::State> m_state;
};

template <typename Dialog>
bool ModalCommand::Show::operator()(Dialog *dialog, const std::function<void(Dialog &)> &accepted) const {
    const std::shared_ptr<State> state = m_state;
    QPointer<Dialog> guard(dialog);
    state->dialog = dialog;
    applyEngineDialogLook(dialog);
    const int result = dialog->exec();
    const bool ok = state->alive && guard && result == QDialog::Accepted;
    if (ok && accepted)
        accepted(*guard);
    delete guard.data();
    return ok && state->alive;
}
