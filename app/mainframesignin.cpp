// The main window follows the sign-in window: it hides while that window is shown and comes
// back, with the title bar told the sign-in state, when the user signed in or closed it.
#include "mainframe.h"

#include "logininterfacewidgetfunction.h"
#include "veduduwindow.h"

void MainFrame::connectSignIn() {
    LoginInterfaceWidgetFunction *bridge = LoginInterfaceWidgetFunction::instance();
    connect(bridge, &LoginInterfaceWidgetFunction::showMainFormSig, this, [this] { UpdateLoginState(); });
    connect(bridge, &LoginInterfaceWidgetFunction::hideMainFormSig, this, [this] { hide(); });
}

void MainFrame::UpdateLoginState() {
    _titleBar->setLoginState(LoginInterfaceWidgetFunction::instance()->getIsLogin());
    show();
}
