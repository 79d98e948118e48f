/*
 * Hosts the web sign-in page and trades places with the main window through the bridge's signals.
 * showDlg makes the page if needed, shows this window and emits hideMainFormSig; showMainFormSig,
 * sent on a sign-in or on closing, comes back to ShowMainFormSlot, which hides it. The web view is
 * made late and just once, while a failed module load leaves m_page null so that the next call can
 * retry.
 */
#include "logininterfacewidget.h"
#include "ui_logininterfacewidget.h"

#include "logininterfacewidgetfunction.h"
#include "signinpageaddress.h"
#include "signinweb.h"
#include "userinfo.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

LoginInterfaceWidget::LoginInterfaceWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::LoginInterfaceWidget) {
    ui->setupUi(this);
    setWindowTitle(tr("  "));
    setFixedSize(900, 530);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The web view comes later (preparePage): the web engine and its helper processes cost more
    // than all the rest of a start, and a saved sign-in is restored without the page.
    connect(LoginInterfaceWidgetFunction::instance(), &LoginInterfaceWidgetFunction::showMainFormSig, this,
            &LoginInterfaceWidget::ShowMainFormSlot);
}

void LoginInterfaceWidget::preparePage() {
    // A page already made is kept, so repeated calls neither reload it nor lose what the user has
    // typed.
    if (m_page)
        return;
    QString error;
    SignInWebModule *module = SignInWeb::module(&error);
    if (!module) {
        qWarning().noquote() << "sign-in window: the web module could not be loaded:" << error;
        // Repeated failures reuse the one label instead of stacking a new one in the layout each
        // time.
        if (!m_moduleError) {
            auto *label = new QLabel(tr("登录页面无法打开，请重新安装软件。"), this);
            label->setAlignment(Qt::AlignCenter);
            // The window's own background is translucent, so the label has to paint its own.
            label->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
            ui->verticalLayout->addWidget(label);
            m_moduleError = label;
        }
        return;
    }
    // A retry has succeeded: the message leaves the layout before the page takes its place.
    // Deleting null is harmless, and resetting the pointer lets the test above work.
    delete m_moduleError;
    m_moduleError = nullptr;
    const QUrl pageUrl = SignInPageAddress::configured();
    m_page.reset(module->createView(this, pageUrl, LoginInterfaceWidgetFunction::instance(),
                                    QStringLiteral("LoginInterfaceBar")));
    if (pageUrl.isEmpty())
        qDebug() << "sign-in window: no sign-in page is configured (SignInPage/Url in config.txt)";
    else
        m_page->load(pageUrl);
    m_page->widget()->setContextMenuPolicy(Qt::NoContextMenu);
    ui->verticalLayout->addWidget(m_page->widget());
    qDebug() << tr("启动登录注册界面");
}

LoginInterfaceWidget::~LoginInterfaceWidget() {
    // The view goes first, while this window (its parent) is whole.
    m_page.reset();
    delete ui;
}

void LoginInterfaceWidget::showDlg() {
    preparePage();
    // m_page is still null here when the module could not be loaded; the window is then shown with
    // the message alone.
    if (m_page && m_page->lastLoadFailed()) {
        qDebug() << "sign-in window: loading the page again after a failed load";
        m_page->load(SignInPageAddress::configured());
    }
    // Nothing else places a parentless window without a window manager: centre it on the screen.
    if (!isVisible())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    // Sent after show(), so the sign-in window is up before the main window is asked to hide.
    emit LoginInterfaceWidgetFunction::instance()->hideMainFormSig();
    qDebug() << "LoginInterfaceWidget showDlg";
}

void LoginInterfaceWidget::hideDlg() {
    qDebug() << "LoginInterfaceWidget hideDlg";
    hide();
}

void LoginInterfaceWidget::ShowMainFormSlot() {
    qDebug().noquote() << Q_FUNC_INFO << "ShowMainFormSlot";
    hideDlg();
}

void LoginInterfaceWidget::closeEvent(QCloseEvent *event) {
    // The order matters: setLoginState(false) rereads the saved sign-in and may fill g_userInfo
    // again, so clearing afterwards would wipe the restored user.
    g_userInfo.clear();
    LoginInterfaceWidgetFunction *bridge = LoginInterfaceWidgetFunction::instance();
    bridge->setLoginState(false);
    // Needed even though a restored sign-in has already sent this signal: without a usable saved
    // one nothing else would bring the main window back.
    emit bridge->showMainFormSig();
    event->accept();
}
