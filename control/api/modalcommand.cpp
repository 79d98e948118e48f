/*
 * Runs the work function inside start() and shares a small state block with it, which outlives the
 * command if that is destroyed meanwhile.
 */
#include "modalcommand.h"

ModalCommand::ModalCommand(const QString &name, DrawControl &control, Work work)
    : Command(name), m_control(control), m_work(work), m_state(std::make_shared<Show::State>()) {}

ModalCommand::~ModalCommand() {
    m_state->alive = false;
    if (m_state->dialog)
        m_state->dialog->reject();
}

void ModalCommand::start() {
    // Copies: the command may be gone when the work returns.
    const std::shared_ptr<Show::State> state = m_state;
    const Work work = m_work;
    Show show;
    show.m_state = state;
    work(m_control, show);
    // Read through the local copy, since m_state is gone once the command is destroyed.
    if (state->alive)
        finish();
}

void ModalCommand::cancel() {
    if (m_state->dialog)
        m_state->dialog->reject();
    finish();
}
