#include "backgroundcolorform.h"

#include "displaysettings.h"
#include "styledbackground.h"
#include "ui_backgroundcolorform.h"

#include <QColorDialog>

BackgroundColorForm::BackgroundColorForm(QWidget *parent, int mode)
    : QWidget(parent), ui(new Ui_BackgroundColorForm) {
    ui->setupUi(this);

    const DisplaySettings stored = readDisplaySettings();
    if (mode == 0)
        showColor(stored.viewR, stored.viewG, stored.viewB);
    else
        showColor(stored.layoutR, stored.layoutG, stored.layoutB);
}

BackgroundColorForm::~BackgroundColorForm() {
    delete ui;
}

void BackgroundColorForm::on_toolButton_colorSet_clicked() {
    // Made on the first click, not with the form: the main window builds this form at start-up,
    // and a colour dialog costs more than the rest of it.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        m_colorDialog->setWindowTitle(tr("选择颜色 "));
        connect(m_colorDialog, &QColorDialog::colorSelected, this, &BackgroundColorForm::slot_GetColor);
    }
    m_colorDialog->exec();
}

void BackgroundColorForm::slot_GetColor(QColor col) {
    emit signal_changeBackColor(col.red(), col.green(), col.blue());
    showColor(col.red(), col.green(), col.blue());
}

void BackgroundColorForm::showColor(int r, int g, int b) {
    ui->label_colordisplay->setStyleSheet(
        tr("background-color:%1").arg(QStringLiteral("rgb(%1,%2,%3)").arg(r).arg(g).arg(b)));
}

void BackgroundColorForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
