#pragma once

#include <QWidget>

class Ui_AttributeToolForm;

// The properties panel's page (plot style, transparency, list). The panel keeps it hidden.
class AttributeToolForm : public QWidget {
    Q_OBJECT
  public:
    explicit AttributeToolForm(QWidget *parent = nullptr);
    ~AttributeToolForm() override;

  public slots:
    void on_horizontalSlider_valueChanged(int value);
    void on_comboBox_transparent_currentIndexChanged(int index);
    void on_comboBox_printing_currentIndexChanged(int index);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_AttributeToolForm *ui;
};
