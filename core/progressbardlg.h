#pragma once

#include <QWidget>

class Ui_progressbarDlg;

// A small window with a progress bar for the download of a new version, and a "取消" that asks
// for the download to stop (closing the window asks the same). Its signals may be emitted on any
// thread: they reach its own slots on the window's thread.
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
    // The user chose "取消" (or closed the window): the download is to stop. Once only.
    void cancelsig();

  public slots:
    void finishslot();
    void progressslot(int num);

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void askToCancel();

    Ui_progressbarDlg *ui;
    bool m_finished = false;
    bool m_cancelAsked = false;
};
