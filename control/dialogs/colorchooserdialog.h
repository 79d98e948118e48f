#pragma once

#include "cadcolor.h"

#include <QDialog>
#include <memory>

namespace Ui {
class ColorChooserDialog;
}

// Chooses a colour: one of the 255 index colours (swatch buttons "toolButton_aci_<index>"),
// ByLayer and ByBlock when allowed, or a true colour through Qt's own (non-native) colour dialog.
class ColorChooserDialog : public QDialog {
    Q_OBJECT
  public:
    ColorChooserDialog(const cad::CadColor &initial, bool allowByLayerByBlock, QWidget *parent = nullptr);
    ~ColorChooserDialog() override;

    cad::CadColor color() const { return m_color; }
    void setColor(const cad::CadColor &color);

  private:
    void addSwatch(int index, int row, int column);
    void chooseTrueColor();

    std::unique_ptr<Ui::ColorChooserDialog> ui;
    cad::CadColor m_color;
};
