#pragma once

#include <QColor>
#include <QWidget>

class IconChangedButton;
class QColorDialog;
class Ui_ColorSettingForm;

// The colour drop-down of the properties panel: rows "ByLayer" and "ByBlock", the index colour
// swatches, the most recent free colour and "更多颜色", which opens the colour dialog. Every
// choice is reported as sendSelectedColor; the panel turns it into object colours.
class ColorSettingForm : public QWidget {
    Q_OBJECT
  public:
    explicit ColorSettingForm(QWidget *parent = nullptr);
    ~ColorSettingForm() override;

  signals:
    // Declared for the panel's connection; the form itself never emits it.
    void ColorAttributeTriggers(QString qsColor, QString qsText);
    // index true: the colour index indexValue (0 ByBlock, 1-7, 256 ByLayer); index false: the
    // free colour R, G, B (indexValue is then 10).
    void sendSelectedColor(bool index, int indexValue, int R, int G, int B);

  public slots:
    void OnLayerButton();
    void OnBlockButton();
    // A colour accepted in the colour dialog.
    void slot_GetColor(QColor col);
    void on_toolButton_moreColor_clicked();
    void on_toolButton_red_clicked();
    void on_toolButton_yellow_clicked();
    // The recent-colour, grey and light grey swatches only show a colour: clicks choose nothing.
    void on_toolButton_recentcolor_clicked();
    void on_toolButton_green_clicked();
    void on_toolButton_cyan_clicked();
    void on_toolButton_blue_clicked();
    void on_toolButton_pink_clicked();
    void on_toolButton_white_clicked();
    void on_toolButton_gray_clicked();
    void on_toolButton_lightgrey_clicked();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void emitIndexColor(int index);

    Ui_ColorSettingForm *ui;
    IconChangedButton *m_layerRow;
    IconChangedButton *m_blockRow;
    QColorDialog *m_colorDialog = nullptr; // made on first use
    // "rgb(r,g,b)" of the last colour accepted in the dialog; empty until then.
    QString m_recentColor;
};
