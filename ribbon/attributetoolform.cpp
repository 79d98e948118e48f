/*
 * A fixed-size dark page that echoes the slider's value into a label; its two combo box slots do
 * nothing.
 */
#include "attributetoolform.h"

#include "styledbackground.h"
#include "ui_attributetoolform.h"

AttributeToolForm::AttributeToolForm(QWidget *parent) : QWidget(parent), ui(new Ui_AttributeToolForm) {
    ui->setupUi(this);
    setFixedSize(246, 98);
    setStyleSheet(QStringLiteral("QWidget{background-color:#434343;color:#FFFFFF;}"));
}

AttributeToolForm::~AttributeToolForm() {
    // The ui object is not a QObject, so parent ownership does not free it.
    delete ui;
}

void AttributeToolForm::on_horizontalSlider_valueChanged(int value) {
    ui->label_transparent->setText(QString::number(value));
}

void AttributeToolForm::on_comboBox_transparent_currentIndexChanged(int) {}
void AttributeToolForm::on_comboBox_printing_currentIndexChanged(int) {}

void AttributeToolForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
