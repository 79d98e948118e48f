/*
 * Declares a page whose two constructors differ only in how its commands reach a drawing: through
 * a getter, or through one fixed executor.
 */
#pragma once

#include "toolbasewidget.h"

class Ui_LayerToolForm;

// The layer panel's page (layer states, layer tools, locked-layer fading). The panel keeps it
// hidden.
class LayerToolForm : public ToolBaseWidget {
    Q_OBJECT
  public:
    LayerToolForm(DrawWidgetGetter getter, QWidget *parent = nullptr);
    LayerToolForm(ExeCommand *command, QWidget *parent = nullptr);
    ~LayerToolForm() override;

  public slots:
    void on_toolButton_layermana_clicked();
    void on_toolButton_LayPre_clicked();
    void on_toolButton_LayCur_clicked();
    void on_toolButton_CopyToLay_clicked();
    void on_toolButton_LayWalk_clicked();
    void on_toolButton_LayVpi_clicked();
    void on_toolButton_layMerge_clicked();
    void on_toolButton_LayDel_clicked();
    void on_toolButton_LayLckFade_clicked();
    void on_horizontalSlider_LayLckFade_valueChanged(int value);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void build();

    Ui_LayerToolForm *ui;
    // Whether the fade slider and its label are enabled. It has to match their initial state in
    // the form, or the first click would change nothing visible.
    bool m_lockedFade = true;
};
