#pragma once

#include "stylelistdialog.h"
#include "textstyle.h"

#include <QVector>
#include <memory>

namespace Ui {
class TextStyleDialog;
}

// The text styles: font (`comboBox_font`) and big font (`comboBox_bigFont`) files, height
// (`doubleSpinBox_height`, 0: asked by each text), width factor and oblique angle.
class TextStyleDialog : public StyleListDialog {
    Q_OBJECT
  public:
    TextStyleDialog(const QVector<cad::TextStyle> &styles, const QString &current, QWidget *parent = nullptr);
    ~TextStyleDialog() override;

    // The styles as edited, the drawing's first, then the new ones.
    const QVector<cad::TextStyle> &styles() const { return m_styles; }

  protected:
    void showStyle(int row) override;
    void keepStyle(int row) override;
    void addStyle(const QString &name, int row) override;

  private:
    std::unique_ptr<Ui::TextStyleDialog> ui;
    QVector<cad::TextStyle> m_styles;
};
