#pragma once

#include "layerproperty.h"
#include "toolbasewidget.h"

#include <QString>

#include <functional>

class LayerToolForm;
class Ui_LayerToolBar;
namespace ZoDivoZLib {
class IVxDrawLayerTableRecord;
}

// The layer panel: the layer manager, switching layers off and on, isolating, freezing, locking,
// thawing and unlocking them, making the selected object's layer current, and the current layer's
// name on the button that opens the layer list. It keeps the layer list
// filled (ClearLayerSig, then one updateLayerListSignal per layer) and applies what its rows
// report. With no drawing open it reads and writes no layer: the list is emptied and every edit
// does nothing.
class LayerToolBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    LayerToolBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    // The panel of a window with one drawing: it acts through that drawing's executor.
    LayerToolBar(ExeCommand *command, QWidget *parent = nullptr);
    ~LayerToolBar() override;

    // Rebuilds the layer list from the current drawing's table and shows the current layer.
    void UpdateLayerList();
    // "CLAYER" of the current drawing; "" without one.
    QString GetCurrentLayerName();
    // Makes the layer current and moves the selection onto it; false when the engine refused
    // (a frozen or missing layer) or no drawing is open.
    bool SetCurrentLayer(QString name);
    void SendLayerProperty(LayerProperty layerProperty);
    // Walks the current drawing's layer table in table order until `visit` answers true.
    void ForEachLayerRecord(std::function<bool(ZoDivoZLib::IVxDrawLayerTableRecord *)> visit);

  signals:
    void ClearLayerSig();
    void updateLayerListSignal(LayerProperty layerproperty);
    void openLayerList();

  public slots:
    void on_toolButton_layoff_clicked();
    void on_toolButton_layAllOn_clicked();
    void on_toolButton_unIsolate_clicked();
    void on_toolButton_unfreeze_clicked();
    void on_toolButton_unLocking_clicked();
    // Isolate, freeze or lock the selected objects' layers, or make the selected object's layer
    // current: engine commands that ask for the objects when none is selected. The list follows
    // when the command ends (the view reports a layer change).
    void on_toolButton_layIsolate_clicked();
    void on_toolButton_freeze_clicked();
    void on_toolButton_LayLocking_clicked();
    void on_toolButton_SetToCurrent_clicked();
    void on_toolButton_layerProperty_clicked();
    void on_toolButton_quicksetting_clicked();
    void LayerIsOnOffChangedSlot(QString qsname, bool ison);
    void LayerIsFrzOrUnFrzChangedSlot(QString qsname, bool isFrz);
    void LayerIsLckOrUnLckChangedSlot(QString qsname, bool isLck);
    void LayerColorChangedSlot(QString qsname, int R, int G, int B);
    void CurLayerChangedSlot(QString qslayerNamer);
    void showCurrLayer(QString qslayerNamer);

  protected:
    // Presses, releases and moves stop at the panel.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void build(LayerToolForm *page);
    void InitToolTips();
    // Runs a command code on the current drawing and redraws it, then rebuilds the list.
    void runLayerCommand(int code);
    // Starts an engine command of the selected objects' layers by its name.
    void runLayerPickCommand(const char *name);
    // Writes one state to every layer of the current drawing, then rebuilds the list.
    void writeEveryLayer(const std::function<void(ZoDivoZLib::IVxDrawLayerTableRecord *)> &write);
    // Writes one state to the named layer, then rebuilds the list.
    void writeLayer(const QString &name,
                    const std::function<void(ZoDivoZLib::IVxDrawLayerTableRecord *)> &write);
    bool hasDrawing();

    Ui_LayerToolBar *ui;
    LayerToolForm *m_page = nullptr;
};
