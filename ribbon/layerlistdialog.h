#pragma once

#include <QDialog>
#include <QString>

class LayerSettingForm;
class QListWidgetItem;
class Ui_LayerListDialog;

// The layer list popup: one row per layer of the current drawing, drawn inside the main window.
// It relays its rows' edits and reports a click on a row's free area as a new current layer.
// It shows itself while the pointer is over it and hides when the pointer leaves.
class LayerListDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LayerListDialog(QWidget *parent = nullptr);
    ~LayerListDialog() override;

    // Appends the row; the popup grows by 30 pixels per row up to ten rows, then scrolls.
    void AddLayerRow(LayerSettingForm *row, QString layerName);

  signals:
    void IsOnOffChangedSig(QString qslayername, bool isOn);
    void IsFrzUnFrzChangedSig(QString qslayername, bool isFrz);
    void IsLckUnLCKChangedSig(QString qslayername, bool isLck);
    void ColorChangedSig(QString qslayername, int R, int G, int B);
    void CurLayerChangedSig(QString qsLayername);

  public slots:
    // Drops every row. A row may be the sender of the signal that led here, so the rows are
    // hidden now and destroyed from the event loop.
    void ClearLayerSlot();
    void on_listWidget_itemClicked(QListWidgetItem *item);

  protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    Ui_LayerListDialog *ui;
    int m_rowCount = 0;
};
