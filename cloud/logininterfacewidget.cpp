#include "logininterfacewidget.h"
#include "ui_logininterfacewidget.h"

#include "logininterfacewidgetfunction.h"
#include "signinpage.h"
#include "userinfo.h"

#include <QCloseEvent>
#include <QDebug>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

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
    if (m_webView)
        return;
    m_webView = new QWebEngineView(this);
    // A profile without a storage name is off the record: cookies, storage and cache live in
    // memory only, so every run starts without what earlier runs stored, and no data folder has
    // to be cleared.
    auto *profile = new QWebEngineProfile(this);
    const QUrl pageUrl = SignInPage::configuredUrl();
    auto *page = new SignInPage(profile, pageUrl, m_webView);
    m_webView->setPage(page);

    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("LoginInterfaceBar"), LoginInterfaceWidgetFunction::instance());
    page->setWebChannel(channel);

    if (pageUrl.isEmpty())
        qDebug() << "sign-in window: no sign-in page is configured (SignInPage/Url in config.txt)";
    else
        m_webView->load(pageUrl);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    page->setBackgroundColor(Qt::transparent);
    ui->verticalLayout->addWidget(m_webView);
    qDebug() << tr("启动登录注册界面");
}

LoginInterfaceWidget::~LoginInterfaceWidget() {
    // The view and its page go before the profile, a child of this window, which must outlive them.
    delete m_webView;
    m_webView = nullptr;
    delete ui;
}

void LoginInterfaceWidget::showDlg() {
    preparePage();
    show();
    raise();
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
    g_userInfo.clear();
    LoginInterfaceWidgetFunction *bridge = LoginInterfaceWidgetFunction::instance();
    bridge->setLoginState(false);
    emit bridge->showMainFormSig();
    event->accept();
}
