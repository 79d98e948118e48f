#pragma once

#include <QWidget>

#include <memory>

class SignInWebView;

namespace Ui {
class LoginInterfaceWidget;
}

// The window in which the user signs in: the platform's sign-in page in a web view, with the
// sign-in bridge published to it as "LoginInterfaceBar". While it is shown the main window is
// hidden; a sign-in or closing the window brings the main window back.
//
// The page runs in an off-the-record profile, so nothing of it is kept on disk between runs,
// and only the sign-in page's origin can be shown in it. The web view comes from the web module
// (signinweb.h), loaded when the page is first made.
class LoginInterfaceWidget : public QWidget {
    Q_OBJECT
  public:
    explicit LoginInterfaceWidget(QWidget *parent = nullptr);
    ~LoginInterfaceWidget() override;

    // Makes the web view and starts loading the sign-in page, the first time only. Start-up asks
    // for it on an idle turn once the first drawing is on screen; showDlg when it was not asked yet.
    // When the web module cannot be loaded the window says so instead, and the next call tries again.
    void preparePage();
    bool hasPage() const { return m_page != nullptr; }

    // Shows and raises the window, centred on the screen when it was hidden, and asks the main
    // window to hide. A loaded page is not reloaded; one whose last load failed is loaded again.
    void showDlg();
    void hideDlg();

  public slots:
    void ShowMainFormSlot();

  protected:
    // Signs out (the saved sign-in, if any, is read again) and brings the main window back.
    void closeEvent(QCloseEvent *event) override;

  private:
    Ui::LoginInterfaceWidget *ui;
    std::unique_ptr<SignInWebView> m_page;
    QWidget *m_moduleError = nullptr;
};
