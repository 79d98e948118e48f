// The main window's construction and layout, and the settings dialog.
#include "mainframe.h"

#include "bottompull.h"
#include "drawwidget.h"
#include "leftpull.h"
#include "logininterfacewidgetfunction.h"
#include "rightpull.h"
#include "secondsclock.h"
#include "settingdialog.h"
#include "ui_mainframe.h"
#include "veduduwindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kGripThickness = 5;
constexpr int kTitleBarHeight = 38;

QBoxLayout *tightLayout(QBoxLayout *layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
} // namespace

MainFrame::MainFrame(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainFrame), _tabCloseDebounce(currentEpochSecond()),
      _runEnd([](int exitCode) { QCoreApplication::exit(exitCode); }) {
    ui->setupUi(this);
    // A second start of the program finds the running window by this title.
    setWindowTitle(tr("TarnwickCAD"));
    setWindowFlags(Qt::FramelessWindowHint);
    setAcceptDrops(true);

    // Every part is made in the widget whose layout holds it: moving a styled widget tree to
    // another parent when it is laid out would polish all of it again.
    QWidget *body = ui->centralWidget;
    auto *leftGrip = new LeftPull(body);
    auto *rightGrip = new RightPull(body);
    auto *bottomGrip = new BottomPull(body);
    leftGrip->setFixedWidth(kGripThickness);
    rightGrip->setFixedWidth(kGripThickness);
    bottomGrip->setFixedHeight(kGripThickness);
    for (EdgeGrip *grip : {static_cast<EdgeGrip *>(leftGrip), static_cast<EdgeGrip *>(rightGrip),
                           static_cast<EdgeGrip *>(bottomGrip)})
        connect(grip, &EdgeGrip::resizeMainWindowSignal, this, &MainFrame::resizeMainWindow);

    // The side grips run along the tab area, between them the tab widget.
    ui->verticalLayout->removeWidget(ui->tabWidget);
    auto *tabColumn = tightLayout(new QVBoxLayout);
    tabColumn->addWidget(ui->tabWidget);
    auto *gripRow = tightLayout(new QHBoxLayout);
    gripRow->addWidget(leftGrip);
    gripRow->addLayout(tabColumn);
    gripRow->addWidget(rightGrip);

    const DrawWidgetGetter getter = [this] { return CurrentDrawWidget(); };
    _titleBar = new VedUDUWindow(body, getter);
    _titleBar->setFixedHeight(kTitleBarHeight);
    _titleBar->setFocusPolicy(Qt::StrongFocus);
    _titleBar->setFocus();
    ui->verticalLayout->insertWidget(0, _titleBar);
    tightLayout(ui->verticalLayout);

    createRibbonPanels(body, getter);

    _settingDialog = new SettingDialog(getter, this);
    _settingDialog->hide();
    createCloudDialogs(getter);

    _ribbonRow = new QGridLayout;
    _ribbonRow->setContentsMargins(0, 0, 0, 0);
    _ribbonRow->setSpacing(1);
    fillRibbonRow();
    ui->verticalLayout->insertLayout(1, _ribbonRow);
    ui->verticalLayout->setAlignment(_ribbonRow, Qt::AlignLeft);
    ui->verticalLayout->insertLayout(2, gripRow);
    ui->verticalLayout->insertWidget(3, bottomGrip);

    connect(_titleBar, &VedUDUWindow::MinimizeWindowSig, this, &MainFrame::MinimizeWindowSlot);
    connect(_titleBar, &VedUDUWindow::MaximizeWindowSig, this, &MainFrame::MaximizeWindowSlot);
    connect(_titleBar, &VedUDUWindow::CloseWindowSig, this, &MainFrame::CloseWindowSlot);
    connect(_titleBar, &VedUDUWindow::moveMainWindowSig, this, &MainFrame::moveMainWindowSlot);
    connect(_titleBar, &VedUDUWindow::tagMainwindowBeginPosSig, this, &MainFrame::mainWindowBeginPosSlot);
    connect(_titleBar, &VedUDUWindow::resizeMainWindowSignal, this, &MainFrame::resizeMainWindow);
    connect(_titleBar, &VedUDUWindow::newFileSig, this, [this] { OnCreateNewFileSlot(); });
    connect(_titleBar, &VedUDUWindow::openFileSig, this, [this] { openLocalFileSlot(); });
    connect(_titleBar, &VedUDUWindow::openSetFormSig, this, [this] { OpenSettings(); });
    connect(_titleBar, &VedUDUWindow::updatetabname, this, [this] { UpdateTabName(); });
    connect(_titleBar, &VedUDUWindow::Save2CloudSig, this, &MainFrame::ShowSave2CloudSlot);
    connect(_titleBar, &VedUDUWindow::openCloudFileDialog, this, &MainFrame::openCloudFileDialogSlot);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] { OnCurrentTabChanged(); });
    // One connection for every tab, so each click on a close button is handled once.
    connect(ui->tabWidget, &QTabWidget::tabCloseRequested, this, &MainFrame::onTabCloseRequested);
    ui->tabWidget->setTabsClosable(true);
    ui->tabWidget->setMovable(true);

    // Before the first tab, so that its change of current page already refreshes the panels.
    createLayerList();
    connectSignIn();

    FileParam first;
    first.fileSource = 0;
    AddDrawTab(first);

    CreateContextMenus();
    // A close button clicked in the window's first second is not taken.
    _tabCloseDebounce.handled(currentEpochSecond());
    // The window opens maximised, so the first maximise request restores the normal state.
    fillScreen();
    // The bridge may have reported a sign-in before this window existed.
    _titleBar->setLoginState(LoginInterfaceWidgetFunction::instance()->getIsLogin());
}

MainFrame::~MainFrame() {
    releaseRibbon();
    delete ui;
}

void MainFrame::setRunEnd(std::function<void(int)> end) {
    _runEnd = std::move(end);
}

void MainFrame::OpenSettings() {
    _settingDialog->exec();
}
