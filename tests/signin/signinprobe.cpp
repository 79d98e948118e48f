// A fresh program start as far as signing in goes: restores the saved sign-in in the working
// folder the way start-up does without a command-line user, and prints the outcome as JSON.
#include "dialogseam.h"
#include "logininterfacewidgetfunction.h"
#include "userinfo.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    DialogSeam::MessageRecorder boxes;
    LoginInterfaceWidgetFunction *bridge = LoginInterfaceWidgetFunction::instance();
    int shown = 0;
    QObject::connect(bridge, &LoginInterfaceWidgetFunction::showMainFormSig, [&shown] { ++shown; });
    bridge->setLoginState(false);
    const QJsonObject outcome{{QStringLiteral("isLogin"), bridge->getIsLogin()},
                              {QStringLiteral("orgId"), g_userInfo.getOrgId()},
                              {QStringLiteral("userId"), g_userInfo.getUserId()},
                              {QStringLiteral("userName"), g_userInfo.getUserName()},
                              {QStringLiteral("cookie"), g_userInfo.getCookie()},
                              {QStringLiteral("tenantId"), g_userInfo.getTenantId()},
                              {QStringLiteral("shown"), shown},
                              {QStringLiteral("boxes"), boxes.messages.size()}};
    std::fputs(QJsonDocument(outcome).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
