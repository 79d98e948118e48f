#include "layerlistdialog.h"

#include "layersettingform.h"
#include "ui_layerlistdialog.h"

#include <QDebug>

namespace {
// Item data role under which each item keeps its row's layer name (the what's-this role).
constexpr int kLayerNameRole = 5;
constexpr int kRowHeight = 30;
constexpr int kRowsShownWhole = 10;
const QSize kItemSize(336, 30);
} // namespace

LayerListDialog::LayerListDialog(QWidget *parent) : QDialog(parent), ui(new Ui_LayerListDialog) {
    ui->setupUi(this);
    // No window type of its own: the popup is drawn inside its parent.
    setWindowFlags(Qt::FramelessWindowHint);
    ui->listWidget->setViewMode(QListView::ListMode);
    m_rowCount = 0;
}

LayerListDialog::~LayerListDialog() {
    delete ui;
}

void LayerListDialog::AddLayerRow(LayerSettingForm *row, QString layerName) {
    Q_UNUSED(layerName); // the item keeps the row's own name
    auto *item = new QListWidgetItem;
    item->setData(kLayerNameRole, row->GetLayerName());
    item->setSizeHint(kItemSize);
    ui->listWidget->addItem(item);
    ui->listWidget->setItemWidget(item, row);

    ++m_rowCount;
    if (m_rowCount <= kRowsShownWhole) {
        qDebug() << "cnt: " << m_rowCount;
        setFixedHeight(m_rowCount * kRowHeight);
    }

    connect(row, &LayerSettingForm::IsOnOffChangedSig, this, &LayerListDialog::IsOnOffChangedSig);
    connect(row, &LayerSettingForm::IsFrzUnFrzChangedSig, this, &LayerListDialog::IsFrzUnFrzChangedSig);
    connect(row, &LayerSettingForm::IsLckUnLCKChangedSig, this, &LayerListDialog::IsLckUnLCKChangedSig);
    connect(row, &LayerSettingForm::ColorChangedSig, this, &LayerListDialog::ColorChangedSig);
}

void LayerListDialog::ClearLayerSlot() {
    m_rowCount = 0;
    qDebug() << "LayerListDialog::ClearLayerSlot()";
    // The row that started this rebuild is still inside its slot: every row is hidden and left to
    // the event loop to destroy, and relays nothing more.
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        if (QWidget *row = ui->listWidget->itemWidget(ui->listWidget->item(i))) {
            row->hide();
            row->disconnect(this);
            row->deleteLater();
        }
    }
    ui->listWidget->clear();
}

void LayerListDialog::on_listWidget_itemClicked(QListWidgetItem *item) {
    const QString name = item->data(kLayerNameRole).toString();
    emit CurLayerChangedSig(name);
    qDebug() << " qsItemdate " << name;
}

void LayerListDialog::enterEvent(QEvent *) {
    show();
    qDebug() << "LayerListWidget::enterEvent";
}

void LayerListDialog::leaveEvent(QEvent *) {
    hide();
}
