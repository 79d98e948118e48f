#pragma once

#include <QWidget>

class Ui_progressbarDlg;

// A small window with a progress bar for the download of a new version. Its signals may be
// emitted on any thread: they reach its own slots on the window's thread.
class progressbarDlg : public QWidget {
    Q_OBJECT
  public:
    explicit progressbarDlg(QWidget *parent = nullptr);
    ~progressbarDlg() override;

  signals:
    // The download has finished: the window closes.
    void finishsig();
    // The bar shows num.
    void progresssig(int num);

  public slots:
    void finishslot();
    void progressslot(int num);

  private:
    Ui_progressbarDlg *ui;
};
