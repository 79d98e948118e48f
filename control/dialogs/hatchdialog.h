#pragma once

#include "hatchpatterns.h"

#include <QDialog>
#include <memory>

class QPainter;
class QRectF;
namespace Ui {
class HatchDialog;
}

// The hatch settings: a predefined pattern (`comboBox_pattern`, with a sample in `label_swatch`),
// angle and scale, the island style, and how to give the boundary: `pushButton_pickPoints` (the
// default button) or `pushButton_selectObjects` accept the dialog with that choice.
class HatchDialog : public QDialog {
    Q_OBJECT
  public:
    explicit HatchDialog(const cad::HatchOptions &options, QWidget *parent = nullptr);
    ~HatchDialog() override;

    cad::HatchOptions options() const;
    // Which button accepted the dialog.
    bool selectObjects() const { return m_selectObjects; }

  private:
    void showSwatch();

    std::unique_ptr<Ui::HatchDialog> ui;
    bool m_selectObjects = false;
};

// Paints a sample of the pattern's lines (in drawing units, as a HATCH stores them) into `area`,
// `pixelsPerUnit` pixels to a drawing unit; a solid pattern fills it.
void paintHatchSwatch(QPainter &painter, const QRectF &area, const cad::HatchPattern &pattern,
                      const QVector<cad::HatchPatternLine> &lines, double pixelsPerUnit);
