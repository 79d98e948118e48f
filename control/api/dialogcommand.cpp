/*
 * Lets a command run nested dialog loops and delayed steps although it may be deleted before they
 * finish. A shared State outlives the command and tells that code whether it is still there, while
 * edits are tied to the drawing generation seen at construction.
 */
#include "dialogcommand.h"

#include "document.h"
#include "drawcontrol.h"

#include <QFileDialog>
#include <QTimer>

DialogCommand::DialogCommand(const QString &name, DrawControl &control)
    : InteractiveCommand(name, control), m_control(control), m_generation(control.drawingGeneration()) {}

DialogCommand::~DialogCommand() {
    // Cleared before the reject, so that runDialog, once its exec() returns, finds the command
    // gone and answers kGone.
    m_state->alive = false;
    if (m_state->dialog)
        m_state->dialog->reject();
}

void DialogCommand::cancel() {
    if (m_state->dialog)
        m_state->dialog->reject();
    InteractiveCommand::cancel();
}

void DialogCommand::later(std::function<void()> step) {
    const std::shared_ptr<State> state = m_state;
    DrawControl *control = &m_control;
    // The control is the timer's context, so destroying it drops the call; the captured state
    // covers the command ending alone.
    QTimer::singleShot(0, control, [control, state, step = std::move(step)] {
        if (state->alive)
            control->resumeCommand([state, step] {
                if (state->alive)
                    step();
            });
    });
}

bool DialogCommand::change(const std::function<cad::Status(cad::Document &)> &work) {
    auto lock = m_control.drawingLock();
    cad::Document *doc = m_control.document();
    if (!doc || m_control.drawingGeneration() != m_generation) {
        fail(QStringLiteral("图形已被替换，命令未执行。"));
        return false;
    }
    // Work that failed before changing anything leaves the revision equal, and then undo must not
    // run: it would take back the user's previous step.
    const quint64 before = doc->revision();
    doc->beginGroup(name());
    const cad::Status status = work(*doc);
    doc->endGroup();
    if (status)
        return true;
    // Half a change is no change: the step made so far goes back (its redo is dropped by the next
    // change the user makes).
    if (doc->revision() != before && doc->isUndoEnabled())
        doc->undo();
    fail(status.message);
    return false;
}

int DialogCommand::chooseExistingFile(const QString &title, const QString &folder, const QString &filter,
                                      const QString &objectName, QString &path) {
    auto *files = new QFileDialog(&control(), title, folder, filter);
    files->setObjectName(objectName);
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setAcceptMode(QFileDialog::AcceptOpen);
    files->setFileMode(QFileDialog::ExistingFile);
    path.clear();
    const int result = runDialog<QFileDialog>(files, [&path](QFileDialog &d) {
        if (!d.selectedFiles().isEmpty())
            path = d.selectedFiles().first();
    });
    // Returns before path is read, as path may be a member of the deleted command.
    if (result == kGone)
        return kGone;
    return result == QDialog::Accepted && !path.isEmpty() ? QDialog::Accepted : QDialog::Rejected;
}
