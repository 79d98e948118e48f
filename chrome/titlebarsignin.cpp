// The title bar's account side: which of the user and sign-in buttons shows, and the sign-in
// and sign-out actions on the bar's own sign-in window.
#include "veduduwindow.h"

#include "logininterfacewidgetfunction.h"
#include "ui_veduduwindow.h"
#include "userinfo.h"

#include <QAction>

void VedUDUWindow::setLoginState(bool loggedIn) {
    ui->toolButton_userState->setVisible(loggedIn);
    ui->toolButton_login_register->setVisible(!loggedIn);
    userNameAction->setText(g_userInfo.getUserName());
}

void VedUDUWindow::on_toolButton_login_register_clicked() {
    loginWidget()->showDlg();
}

void VedUDUWindow::OnLogoutActionTrigger() {
    // The user button stays until the sign-in window reports back and the owner passes the
    // new state; g_userInfo keeps the user until then.
    LoginInterfaceWidgetFunction::instance()->ClearUserInfo();
    loginWidget()->showDlg();
}
