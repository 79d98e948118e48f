#pragma once

#include <QPointer>
#include <QWidget>

// Held while a dialog waits for the backend or storage: the dialog's widgets take no input, so a
// click handled by the waiting event loop cannot start a second action. `busy` says so to slots
// reached otherwise (menus, signals).
class DialogBusy {
  public:
    DialogBusy(QWidget *dialog, bool &busy) : m_dialog(dialog), m_busy(busy), m_wasBusy(busy) {
        m_busy = true;
        m_dialog->setEnabled(false);
    }
    ~DialogBusy() {
        m_busy = m_wasBusy;
        if (m_dialog && !m_wasBusy)
            m_dialog->setEnabled(true);
    }
    DialogBusy(const DialogBusy &) = delete;
    DialogBusy &operator=(const DialogBusy &) = delete;

  private:
    QPointer<QWidget> m_dialog;
    bool &m_busy;
    bool m_wasBusy;
};
