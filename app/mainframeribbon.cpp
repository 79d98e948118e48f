// The ribbon row under the title bar, the layer list popup, and the relays that keep the
// properties and layer panels in step with the current drawing.
#include "mainframe.h"

#include "attributetoolbar.h"
#include "drawingtoolsbar.h"
#include "drawwidget.h"
#include "fillwidget.h"
#include "layerlistdialog.h"
#include "layersettingform.h"
#include "layertoolbar.h"
#include "modifytoolbar.h"
#include "notestoolbar.h"
#include "piecetoolbar.h"
#include "ui_mainframe.h"

#include <QDebug>
#include <QGridLayout>

namespace {
constexpr int kRibbonHeight = 112;
constexpr int kRibbonRowStretch = 2;
// The popup opens under the layer panel's list button.
const QPoint kLayerListOffset(68, 32);
} // namespace

void MainFrame::createRibbonPanels(QWidget *parent, const DrawWidgetGetter &getter) {
    _attributeToolBar = new AttributeToolBar(getter, parent);
    _layerToolBar = new LayerToolBar(getter, parent);
    _drawingToolsBar = new DrawingToolsBar(getter, parent);
    _modifyToolBar = new ModifyToolBar(getter, parent);
    _pieceToolBar = new PieceToolBar(getter, parent);
    _notesToolBar = new NotesToolBar(getter, parent);
    _fillWidget = new FillWidget(parent);
}

void MainFrame::fillRibbonRow() {
    // Left to right: draw, modify, properties, layer, block, annotation, then the filler, which
    // takes the width they leave and carries the ribbon's grey to the window's right edge.
    const QList<QWidget *> row{_drawingToolsBar, _modifyToolBar, _attributeToolBar, _layerToolBar,
                               _pieceToolBar,    _notesToolBar,  _fillWidget};
    for (int column = 0; column < row.size(); ++column)
        _ribbonRow->addWidget(row.at(column), 0, column);
    _ribbonRow->setRowStretch(0, kRibbonRowStretch);
    _fillWidget->setStyleSheet(QStringLiteral("background-color:#434343"));
    _fillWidget->setFixedHeight(kRibbonHeight);
}

void MainFrame::createLayerList() {
    _layerListDialog = new LayerListDialog(this);
    _layerListDialog->hide();
    // A child of the window, not a window of its own: it is drawn inside the window at the place
    // PlaceLayerList gives it in the window's coordinates.
    _layerListDialog->setParent(this);
    _layerListDialog->setWindowFlags(_layerListDialog->windowFlags() | Qt::WindowStaysOnTopHint);

    connect(_layerListDialog, &LayerListDialog::IsOnOffChangedSig, _layerToolBar,
            &LayerToolBar::LayerIsOnOffChangedSlot);
    connect(_layerListDialog, &LayerListDialog::IsFrzUnFrzChangedSig, _layerToolBar,
            &LayerToolBar::LayerIsFrzOrUnFrzChangedSlot);
    connect(_layerListDialog, &LayerListDialog::IsLckUnLCKChangedSig, _layerToolBar,
            &LayerToolBar::LayerIsLckOrUnLckChangedSlot);
    connect(_layerListDialog, &LayerListDialog::ColorChangedSig, _layerToolBar,
            &LayerToolBar::LayerColorChangedSlot);
    connect(_layerListDialog, &LayerListDialog::CurLayerChangedSig, _layerToolBar,
            &LayerToolBar::CurLayerChangedSlot);
    connect(_layerToolBar, &LayerToolBar::ClearLayerSig, _layerListDialog, &LayerListDialog::ClearLayerSlot);
    connect(_layerToolBar, &LayerToolBar::updateLayerListSignal, this, &MainFrame::updateLayerListSlot);
    connect(_layerToolBar, &LayerToolBar::openLayerList, this, [this] { PlaceLayerList(); });
}

// Only the current drawing's reports reach the panels: a drawing in another tab that finishes
// opening, or reports a selection, must not overwrite what the panels show of the drawing in view.
void MainFrame::connectViewToRibbon(DrawWidget *view) {
    connect(view, &DrawWidget::resetAttributeSig, this, [this, view] {
        if (view == CurrentDrawWidget())
            _attributeToolBar->ResetToByLayer();
    });
    connect(view, &DrawWidget::updateLayerSig, this, [this, view] {
        if (view == CurrentDrawWidget())
            _layerToolBar->UpdateLayerList();
    });
    connect(view, &DrawWidget::getObjParamsSig, this,
            [this, view](bool isIndex, int indexValue, int R, int G, int B, QString layer, QString lineType,
                         QString lineWidth) {
                if (view == CurrentDrawWidget())
                    OnObjParams(isIndex, indexValue, R, G, B, layer, lineType, lineWidth);
            });
}

void MainFrame::refreshRibbonPanels() {
    _attributeToolBar->ResetToByLayer();
    // Rereads the layers of the drawing now current; without one the list is emptied.
    _layerToolBar->UpdateLayerList();
    if (!CurrentDrawWidget())
        _layerListDialog->hide();
}

// While the window goes, its children (the views, the tab widget, the panels) are destroyed one
// by one; no signal of theirs may reach a relay that uses what is already gone.
void MainFrame::releaseRibbon() {
    for (DrawWidget *view : findChildren<DrawWidget *>())
        disconnect(view, nullptr, this, nullptr);
    disconnect(ui->tabWidget, nullptr, this, nullptr);
    disconnect(_layerToolBar, nullptr, this, nullptr);
    delete _layerListDialog;
    _layerListDialog = nullptr;
    delete _attributeToolBar;
    _attributeToolBar = nullptr;
}

void MainFrame::updateLayerListSlot(LayerProperty layerProperty) {
    qDebug().noquote() << "updateLayerListSlot2 " + layerProperty.qsName;
    auto *row = new LayerSettingForm([this] { return CurrentDrawWidget(); }, layerProperty, this);
    row->setToolTip(layerProperty.qsName);
    _layerListDialog->AddLayerRow(row, layerProperty.qsName);
}

void MainFrame::PlaceLayerList() {
    // With no drawing open there are no layers to list or edit.
    if (!CurrentDrawWidget())
        return;
    _layerListDialog->move(_layerToolBar->pos() + kLayerListOffset);
    _layerListDialog->show();
    // Above the ribbon and the drawing, which were created before or after it.
    _layerListDialog->raise();
}

void MainFrame::OnObjParams(bool isIndex, int indexValue, int R, int G, int B, QString layer,
                            QString lineType, QString lineWidth) {
    _attributeToolBar->ResetToByLayer();
    _attributeToolBar->GetCurObjectColor(isIndex, indexValue, R, G, B);
    _attributeToolBar->GetCurObjLineType(lineType);
    _attributeToolBar->GetCurObjLineWidth(lineWidth);
    _layerToolBar->showCurrLayer(layer);
}
