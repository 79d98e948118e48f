// The title bar's document and cloud buttons: new, open, save, settings, print, customer service,
// and the two cloud requests with their sign-in gates.
#include "veduduwindow.h"

#include "cloudgate.h"
#include "configfile.h"
#include "dialogseam.h"
#include "urllauncher.h"
#include "userinfo.h"

#include <QPushButton>

namespace {
struct GateTexts {
    const char *downloadQuestion; // package installation without a sign-in
    const char *notSignedIn;
};
const GateTexts kOpenGate{
    QT_TRANSLATE_NOOP("VedUDUWindow",
                      "此版本登陆器不支持打开云端功能，若需要使用打开云端功能，请点击“确定”按钮，将会跳转到登"
                      "陆器下载页面，请下载安装！"),
    QT_TRANSLATE_NOOP("VedUDUWindow",
                      "检测您当前是未登录状态,请先登录账户或者注册账户并且登录，才能支持打开云端功能！")};
const GateTexts kSaveGate{
    QT_TRANSLATE_NOOP("VedUDUWindow",
                      "此版本登陆器不支持云端文件保存功能，若需要使用云端保存功能，请点击“确定”按钮，将会跳"
                      "转到登陆器下载页面，请下载安装！"),
    QT_TRANSLATE_NOOP("VedUDUWindow",
                      "检测您当前是未登录状态,请先登录账户或者注册账户并且登录，才能支持云端文件保存功能！")};

QString configuredUrl(const char *section) {
    return QString::fromUtf8(GetJsonValue(ReadConfigFile(), section, "Url"));
}

// True when the request may go ahead; otherwise the user was told why (and may have been sent
// to the launcher's download page).
bool passCloudGate(const GateTexts &texts) {
    switch (cloudGateFor(g_userInfo.getCookie(), isPackageInstallation())) {
    case CloudGate::Proceed:
        return true;
    case CloudGate::OfferDownload: {
        QMessageBox box(QMessageBox::Question, VedUDUWindow::tr("提示"),
                        VedUDUWindow::tr(texts.downloadQuestion), QMessageBox::NoButton);
        box.addButton(QMessageBox::Ok)->setText(VedUDUWindow::tr("确定"));
        box.addButton(QMessageBox::Cancel)->setText(VedUDUWindow::tr("取消"));
        box.setDefaultButton(QMessageBox::Ok);
        if (DialogSeam::exec(box) != QMessageBox::Cancel)
            UrlLauncher::open(QUrl(configuredUrl("AppLoad"), QUrl::TolerantMode));
        return false;
    }
    case CloudGate::Refuse:
        DialogSeam::critical(nullptr, VedUDUWindow::tr("错误提示"), VedUDUWindow::tr(texts.notSignedIn));
        return false;
    }
    return false;
}
} // namespace

void VedUDUWindow::on_pushButton_New_clicked() {
    emit newFileSig();
}

void VedUDUWindow::on_pushButton_open_clicked() {
    emit openFileSig();
}

void VedUDUWindow::on_pushButton_Save_clicked() {
    saveCurrentDrawing(false);
}

void VedUDUWindow::on_toolButton_save_clicked() {
    on_pushButton_Save_clicked();
}

void VedUDUWindow::on_saveOSS_clicked() {
    if (passCloudGate(kSaveGate))
        emit Save2CloudSig();
}

void VedUDUWindow::on_openOSS_clicked() {
    if (passCloudGate(kOpenGate))
        emit openCloudFileDialog();
}

void VedUDUWindow::on_pushButton_setting_clicked() {
    emit openSetFormSig();
}

void VedUDUWindow::on_pushButton_print_clicked() {
    runCommand(8);
}

void VedUDUWindow::on_pushButton_help_clicked() {
    const QString base = configuredUrl("Help");
    const QUrl link = helpPageUrl(base, g_userInfo);
    // Without a browser the click would otherwise do nothing at all. The address shown is the
    // page's own, without the user's details the link carries; an address refused as no web page
    // is never offered as one to visit.
    UrlLauncher::open(link, [base, refused = !UrlLauncher::isWebPage(link)] {
        QString text;
        if (base.trimmed().isEmpty())
            text = VedUDUWindow::tr("无法打开客服页面：未配置客服地址。");
        else if (refused)
            text = VedUDUWindow::tr("无法打开客服页面：配置的客服地址不是网页地址。");
        else
            text = VedUDUWindow::tr("无法打开浏览器，请在浏览器中访问客服页面：\n%1")
                       .arg(QUrl(base, QUrl::TolerantMode)
                                .toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
        DialogSeam::warning(nullptr, VedUDUWindow::tr("提示"), text);
    });
}
