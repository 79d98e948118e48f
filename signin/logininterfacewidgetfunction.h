#pragma once

#include "httpapi.h"
#include "loginrecord.h"

#include <QObject>
#include <QString>

// The object the web sign-in page talks to, published to it as "LoginInterfaceBar". It turns
// the page's session cookie into the signed-in user (g_userInfo), keeps the sign-in in the
// saved sign-in file for the next start and holds the program's sign-in flag.
//
// The page can reach only the four public slots: everything else is a plain member function,
// outside the meta-object that the web channel publishes (the channel itself refuses to
// invoke signals or to delete a published object).
class LoginInterfaceWidgetFunction : public QObject {
    Q_OBJECT
  public:
    // The one bridge, built on first use.
    static LoginInterfaceWidgetFunction *instance();

    // Asks the user-information service who holds `cookie` and keeps the answer in the record.
    // False, with nothing changed, for a cookie that is not acceptable or an unsuccessful reply.
    bool SetUserInfo(const QString &cookie);
    // Reads the saved sign-in: signed in, with g_userInfo set from it, only when the file can be
    // read, is scrambled and carries an acceptable cookie.
    void initLoginState();
    // Sets the flag; false then rereads the saved sign-in, which may set it again.
    void setLoginState(bool login);
    bool getIsLogin() const { return isLogin; }
    // Fetches the portal's web address configuration; nothing calls it.
    void loadUrlConfig();

  signals:
    // A user signed in, a saved sign-in was read, or the sign-in window was closed.
    void showMainFormSig();
    // The sign-in window is being shown.
    void hideMainFormSig();

  public slots:
    // The page's report of a signed-in session.
    void GetUserCookieInfo(QString cookie);
    // Forgets the saved sign-in.
    void ClearUserInfo();
    void CMessageLogOut();
    void CallCMessageExitFenwold();

  private:
    LoginInterfaceWidgetFunction();

    HttpApi httpApi;
    QString urlConfig;
    LoginRecord signInRecord;
    bool isLogin = false;
};
