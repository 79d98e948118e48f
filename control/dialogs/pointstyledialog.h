#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>

class QButtonGroup;

namespace Ui {
class PointStyleDialog;
}

// The point style: the figure points show in (PDMODE, one of twenty: buttons "toolButton_pdmode_<N>")
// and their size (PDSIZE): a percentage of the view's height (stored negative; 0 stands for 5 %)
// or drawing units.
class PointStyleDialog : public QDialog {
    Q_OBJECT
  public:
    // `iconOf` draws a figure for a PDMODE value.
    PointStyleDialog(int pdmode, double pdsize, const std::function<QIcon(int pdmode)> &iconOf,
                     QWidget *parent = nullptr);
    ~PointStyleDialog() override;

    int pointMode() const;
    double pointSize() const; // PDSIZE: negative a percentage of the view, positive drawing units

    // The twenty figures, in the order they are shown (five a row).
    static const int kModes[20];

  private:
    std::unique_ptr<Ui::PointStyleDialog> ui;
    QButtonGroup *m_modes = nullptr;
};
