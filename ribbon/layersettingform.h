#pragma once

#include "layerproperty.h"
#include "toolbasewidget.h"

#include <QColor>
#include <QString>

class QColorDialog;
class Ui_LayerSettingForm;

// One row of the layer list: on/off, frozen and locked as icon buttons, the colour swatch and the
// name. The row changes nothing in the drawing: every click leaves it as a signal with the layer
// name, and the layer panel applies it (a toggle rebuilds the whole list from inside the row's
// own slot, so the list must never delete a row while one of its slots runs).
class LayerSettingForm : public ToolBaseWidget {
    Q_OBJECT
  public:
    LayerSettingForm(DrawWidgetGetter getter, LayerProperty layerProperty, QWidget *parent = nullptr);
    ~LayerSettingForm() override;

    QString GetLayerName() const { return m_layerName; }

  signals:
    void IsOnOffChangedSig(QString qslayername, bool isOn);
    void IsFrzUnFrzChangedSig(QString qslayername, bool isFrz);
    void IsLckUnLCKChangedSig(QString qslayername, bool isLck);
    void ColorChangedSig(QString qslayername, int R, int G, int B);

  public slots:
    void on_toolButton_OnorOff_clicked();
    void on_toolButton_Frz_unFrz_clicked();
    void on_toolButton_Lck_Unlck_clicked();
    // A colour accepted in the row's colour dialog.
    void slot_getColor(QColor color);
    void on_toolButton_color_clicked();

  private:
    void showStates();

    Ui_LayerSettingForm *ui;
    const QString m_layerName;
    LayerProperty m_layer;
    QColorDialog *m_colorDialog = nullptr;
};
