#include "progressbardlg.h"

#include "ui_progressbardlg.h"

progressbarDlg::progressbarDlg(QWidget *parent) : QWidget(parent), ui(new Ui_progressbarDlg) {
    ui->setupUi(this);
    ui->DonwloadprogressBar->setValue(0);
    connect(this, &progressbarDlg::finishsig, this, &progressbarDlg::finishslot);
    connect(this, &progressbarDlg::progresssig, this, &progressbarDlg::progressslot);
}

progressbarDlg::~progressbarDlg() {
    delete ui;
}

void progressbarDlg::finishslot() {
    close();
}

void progressbarDlg::progressslot(int num) {
    ui->DonwloadprogressBar->setValue(num);
}
