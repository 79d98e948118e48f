/*
 * Sends the page's layer manager button to the executor through callCommand and lets the fade
 * button enable or disable the slider and its value label; both constructors finish in build(),
 * which creates the widgets these slots use.
 */
#include "layertoolform.h"

#include "execommand.h"
#include "styledbackground.h"
#include "ui_layertoolform.h"

#include <QDebug>
#include <QMenu>

namespace {
constexpr int kLayerManagerCommand = 36;
}

LayerToolForm::LayerToolForm(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, std::move(getter)), ui(new Ui_LayerToolForm) {
    build();
}

LayerToolForm::LayerToolForm(ExeCommand *command, QWidget *parent)
    : ToolBaseWidget(parent, command), ui(new Ui_LayerToolForm) {
    build();
}

void LayerToolForm::build() {
    ui->setupUi(this);
    setFixedSize(298, 120);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("colorMenu"));
    menu->setFixedSize(184, 202);
    menu->addAction(tr("新建图层状态"));
    menu->addAction(tr("管理图层状态"));
}

LayerToolForm::~LayerToolForm() {
    // Frees only the struct of pointers; the widgets are children of the page and go with
    // QWidget's destructor.
    delete ui;
}

void LayerToolForm::on_toolButton_layermana_clicked() {
    callCommand([](ExeCommand *executor) { executor->ExecuteCommandById(kLayerManagerCommand); });
}

void LayerToolForm::on_toolButton_LayPre_clicked() {}
void LayerToolForm::on_toolButton_LayCur_clicked() {}
void LayerToolForm::on_toolButton_CopyToLay_clicked() {}
void LayerToolForm::on_toolButton_LayWalk_clicked() {}
void LayerToolForm::on_toolButton_LayVpi_clicked() {}
void LayerToolForm::on_toolButton_layMerge_clicked() {}
void LayerToolForm::on_toolButton_LayDel_clicked() {}

// m_lockedFade starts as true, so the first click greys out the slider and the label and the
// second brings them back. The log line shows the value before the flip.
void LayerToolForm::on_toolButton_LayLckFade_clicked() {
    qDebug() << "isLackFade" << m_lockedFade;
    m_lockedFade = !m_lockedFade;
    ui->horizontalSlider_LayLckFade->setEnabled(m_lockedFade);
    ui->label_LayLckFade->setEnabled(m_lockedFade);
}

void LayerToolForm::on_horizontalSlider_LayLckFade_valueChanged(int value) {
    ui->label_LayLckFade->setText(QString::number(value));
}

void LayerToolForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
