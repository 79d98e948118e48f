#pragma once

#include <QDialog>

class QPushButton;
class Ui_ID_DrawingReview;

// The drawing review dialog, a prototype: four sample drawings with a tick box, the file name,
// a creation year and a button to choose a reviewer. Nothing is handed on: OK accepts, Cancel
// rejects.
class CDrawingReview : public QDialog {
    Q_OBJECT
  public:
    explicit CDrawingReview(QWidget *parent = nullptr);
    ~CDrawingReview() override;

  public slots:
    // Runs the reviewer chooser, then marks the row's button as chosen.
    void selectDrawingReviewerSlot(QPushButton *pBtn);
    void buttonOkSlot();
    void buttonRejectSlot();

  private:
    Ui_ID_DrawingReview *ui;
};
