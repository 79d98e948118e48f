#pragma once

#include <QColor>
#include <QWidget>

class QColorDialog;
class Ui_BackgroundColorForm;

// A colour swatch with a button that opens a colour picker; one for the model-space background
// (mode 0) and one for the paper layouts (any other mode). It starts with the colour stored in
// the display settings file and reports each colour the user accepts.
class BackgroundColorForm : public QWidget {
    Q_OBJECT
  public:
    BackgroundColorForm(QWidget *parent, int mode);
    ~BackgroundColorForm() override;

    // The colour dialog, once the colour button was first clicked; nullptr before.
    QColorDialog *colorDialog() const { return m_colorDialog; }

  signals:
    void signal_changeBackColor(int r, int g, int b);

  public slots:
    void on_toolButton_colorSet_clicked();
    void slot_GetColor(QColor col);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void showColor(int r, int g, int b);

    Ui_BackgroundColorForm *ui;
    QColorDialog *m_colorDialog = nullptr;
};
