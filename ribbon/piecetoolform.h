#pragma once

#include <QWidget>

class HorizontalMenuButton;
class Ui_PieceToolForm;

// The block panel's page of attribute tools. The panel builds it hidden and never shows it;
// none of its buttons runs anything.
class PieceToolForm : public QWidget {
    Q_OBJECT
  public:
    explicit PieceToolForm(QWidget *parent = nullptr);
    ~PieceToolForm() override;

  private:
    // Not slots: named after buttons the form partly lacks, they would only make the form's
    // connection by name warn at every start. Nothing calls them.
    void on_toolButton_AttDef_clicked();
    void on_toolButton_BattMan_clicked();
    void on_toolButton_AttSync_clicked();
    void on_toolButton_AttDisp_clicked();
    void on_toolButton_Base_clicked();

    Ui_PieceToolForm *ui;
    HorizontalMenuButton *m_attributeDisplayBtn;
};
