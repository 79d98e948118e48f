/*
 * Shows download progress and turns both the cancel button and an early close into one cancel
 * request. The window stays open after that request until finishsig arrives, whose slot lets the
 * close through.
 */
#include "progressbardlg.h"

#include "ui_progressbardlg.h"

#include <QCloseEvent>

progressbarDlg::progressbarDlg(QWidget *parent) : QWidget(parent), ui(new Ui_progressbarDlg) {
    ui->setupUi(this);
    ui->DonwloadprogressBar->setValue(0);
    connect(this, &progressbarDlg::finishsig, this, &progressbarDlg::finishslot);
    connect(this, &progressbarDlg::progresssig, this, &progressbarDlg::progressslot);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &progressbarDlg::askToCancel);
}

progressbarDlg::~progressbarDlg() {
    delete ui;
}

void progressbarDlg::finishslot() {
    // Set before close(), which calls closeEvent at once; otherwise the close would be ignored and
    // taken as a cancel.
    m_finished = true;
    close();
}

void progressbarDlg::progressslot(int num) {
    ui->DonwloadprogressBar->setValue(num);
}

void progressbarDlg::closeEvent(QCloseEvent *event) {
    if (m_finished) {
        event->accept();
        return;
    }
    // The window goes when the download has stopped and cleaned up after itself.
    event->ignore();
    askToCancel();
}

void progressbarDlg::askToCancel() {
    if (m_cancelAsked)
        return;
    // Set before the signal goes out, so a close during its handling cannot emit it again.
    m_cancelAsked = true;
    ui->pushButton_cancel->setEnabled(false);
    emit cancelsig();
}
