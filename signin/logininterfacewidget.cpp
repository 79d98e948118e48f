#include "logininterfacewidget.h"
#include "ui_logininterfacewidget.h"

#include "logininterfacewidgetfunction.h"
#include "signinpage.h"
#include "userinfo.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

LoginInterfaceWidget::LoginInterfaceWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::LoginInterfaceWidget) {
    ui->setupUi(this);
    setWindowTitle(tr("登录"));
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

    // A page that failed to load (the platform was down) is loaded again when next shown.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] { m_pageFailed = false; });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool ok) { m_pageFailed = !ok; });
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
    if (m_pageFailed) {
        qDebug() << "sign-in window: loading the page again after a failed load";
        m_webView->load(SignInPage::configuredUrl());
    }
    // Nothing else places a parentless window without a window manager: centre it on the screen.
    if (!isVisible())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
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
