#pragma once

#include "dimstyle.h"
#include "stylelistdialog.h"

#include <QStringList>
#include <QVector>
#include <memory>

namespace Ui {
class DimStyleDialog;
}

// The dimension styles: extension lines (`doubleSpinBox_extensionExtend`,
// `doubleSpinBox_extensionOffset`), arrow size, overall scale, text style, height, gap, placement and
// alignment, and the units, precision and measuring factor of lengths and the precision of angles.
class DimStyleDialog : public StyleListDialog {
    Q_OBJECT
  public:
    DimStyleDialog(const QVector<cad::DimStyle> &styles, const QString &current, const QStringList &textStyles,
                   QWidget *parent = nullptr);
    ~DimStyleDialog() override;

    // The styles as edited, the drawing's first, then the new ones.
    const QVector<cad::DimStyle> &styles() const { return m_styles; }

  protected:
    void showStyle(int row) override;
    void keepStyle(int row) override;
    void addStyle(const QString &name, int row) override;

  private:
    std::unique_ptr<Ui::DimStyleDialog> ui;
    QVector<cad::DimStyle> m_styles;
};
