#pragma once

#include "dialoglook.h"
#include "interactivecommand.h"
#include "status.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class DrawControl;

// An interactive command that also shows modal dialogs (block definition, insert, plot): a dialog,
// then points or objects picked in the drawing, then the dialog again, as desktop CAD does.
//
// While a dialog's event loop runs, the host may end the command (a new command, StopAllCommand) or
// destroy the control: the command is then deleted while the dialog is still on the stack. So
// runDialog answers kGone, after which the caller returns at once without touching the command.
// A dialog shown again after a pick waits for the input that picked to end (later()), never
// opening inside a mouse handler.
//
// All the command's changes are made at its end, in one step of its own (change()): Esc at any
// point leaves the drawing as it was.
class DialogCommand : public InteractiveCommand {
  public:
    DialogCommand(const QString &name, DrawControl &control);
    ~DialogCommand() override;
    void cancel() override;

  protected:
    static constexpr int kGone = -1;

    DrawControl &control() const { return m_control; }
    // Shows the dialog (made with `new`, parent: the control) modally. `read` runs while it still
    // exists (whatever button closed it), then it is deleted. The dialog's result code, or kGone.
    template <typename Dialog> int runDialog(Dialog *dialog, const std::function<void(Dialog &)> &read);
    // Asks for one existing file in the engine's own file dialog. QDialog::Accepted with `path` set,
    // QDialog::Rejected when nothing was chosen, or kGone.
    int chooseExistingFile(const QString &title, const QString &folder, const QString &filter,
                           const QString &objectName, QString &path);
    // Runs `step` on this command once the current input has been handled, unless it ended meanwhile.
    void later(std::function<void()> step);
    // One undo step with whatever `work` does to the drawing; a failure takes back what it changed and
    // goes to the command line. False on failure, or when another drawing replaced this one.
    bool change(const std::function<cad::Status(cad::Document &)> &work);

  private:
    struct State {
        bool alive = true;
        QPointer<QDialog> dialog;
    };
    DrawControl &m_control;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    quint64 m_generation = 0;
};

template <typename Dialog>
int DialogCommand::runDialog(Dialog *dialog, const std::function<void(Dialog &)> &read) {
    const std::shared_ptr<State> state = m_state;
    QPointer<Dialog> guard(dialog);
    state->dialog = dialog;
    applyEngineDialogLook(dialog);
    const int result = dialog->exec();
    if (!state->alive || !guard) {
        delete guard.data();
        return kGone;
    }
    state->dialog = nullptr;
    if (read)
        read(*guard);
    delete guard.data();
    return result;
}
