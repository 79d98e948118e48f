// The single-drawing window: its form, construction and wiring, window chrome, opening a file and
// the close question. The control's events and the status row are in mainwindowevents.cpp.
#include "mainwindow.h"

#include "attributetoolbar.h"
#include "bottompull.h"
#include "commandform.h"
#include "dialogseam.h"
#include "execommand.h"
#include "fillwidget.h"
#include "framegeometry.h"
#include "framelessmaximise.h"
#include "layerlistdialog.h"
#include "layertoolbar.h"
#include "leftpull.h"
#include "qaxwidget.h"
#include "rightpull.h"
#include "settingdialog.h"
#include "ui_mainwindow.h"
#include "veduduwindow.h"
#include "zodivozlib.h"

#include <QCloseEvent>
#include <QDir>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using ZoDivoZLib::ZoDivoZ;

namespace {
constexpr int kTitleBarHeight = 38;
constexpr int kCommandFormHeight = 100;
// Width of the two side grips and height of the bottom one.
constexpr int kGripThickness = 5;
constexpr int kFillHeight = 112;
// Where the layer list opens, counted from the layer panel's own position.
const QPoint kLayerListOffset(68, 32);
} // namespace

// The order matters: the form supplies the control, the executor needs the control, buildWindow
// hands the executor to the title bar and panels, and connectParts needs the widgets buildWindow
// made. The listener is connected before it starts, so no path it sends goes unheard.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
    ui->setupUi(this);
    setWindowTitle(tr("Corvel_Ornet"));
    setWindowFlags(Qt::FramelessWindowHint);
    m_normalState = 1;
    m_axWidget = ui->axWidget;
    // The window's one control is the current one, which the layer and selection helpers reach.
    ZoDivoZ(m_axWidget).MakeCurrentOcx();
    m_exeCommand = new ExeCommand(m_axWidget);
    buildWindow();
    connectParts();
    m_layerToolBar->UpdateLayerList();
    connect(&m_listener, &ListenThread::sendOpenFielSig, this, &MainWindow::openFileByPath);
    m_listener.start(QThread::InheritPriority);
    InitSnapMenu();
}

// Children deleted here leave the window's child list, so the base destructor does not delete them
// a second time. The title bar goes before the executor it was given.
MainWindow::~MainWindow() {
    // The listener first, so no path arrives while the window comes down.
    m_listener.stop();
    // Ends the thread's event loop if it runs one; wait() then blocks until the thread has
    // finished. Qt aborts the program when a QThread object is destroyed while still running, and
    // m_listener is destroyed right after this body.
    m_listener.quit();
    m_listener.wait();
    delete m_titleBar;
    delete m_exeCommand;
    delete m_layerListDialog;
    delete m_attributeToolBar;
    delete ui;
}

// Rearranges the form that setupUi made: its control and status row are taken out of the vertical
// layout and put back among the widgets built here. It runs once, after m_exeCommand exists and
// before connectParts.
void MainWindow::buildWindow() {
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto *leftPull = new LeftPull(this);
    leftPull->setFixedWidth(kGripThickness);
    auto *rightPull = new RightPull(this);
    rightPull->setFixedWidth(kGripThickness);
    auto *bottomPull = new BottomPull(this);
    bottomPull->setFixedHeight(kGripThickness);
    // The loop sees the grips as plain QWidgets, which have no such signal at compile time, hence
    // the connection by name. A renamed signal or slot would still compile and show up only as a
    // run-time warning and a dead grip.
    for (QWidget *grip : {static_cast<QWidget *>(leftPull), static_cast<QWidget *>(rightPull),
                          static_cast<QWidget *>(bottomPull)})
        connect(grip, SIGNAL(resizeMainWindowSignal(QPoint, QPoint, int)), this,
                SLOT(resizeMainWindow(QPoint, QPoint, int)));

    // The drawing row: the side grips around the control with the command line under it.
    m_commandForm = new CommandForm(this);
    m_commandForm->setFixedHeight(kCommandFormHeight);
    ui->verticalLayout->removeWidget(m_axWidget);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the control all the spare height, while the command line keeps its
    // fixed one.
    column->addWidget(m_axWidget, 1);
    column->addWidget(m_commandForm);
    auto *drawingRow = new QHBoxLayout;
    drawingRow->setContentsMargins(0, 0, 0, 0);
    drawingRow->setSpacing(0);
    drawingRow->addWidget(leftPull);
    drawingRow->addLayout(column, 1);
    drawingRow->addWidget(rightPull);

    m_titleBar = new VedUDUWindow(this, m_exeCommand);
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setFocus();
    m_titleBar->setFocusPolicy(Qt::StrongFocus);

    m_fillWidget = new FillWidget(this);
    // Held by a unique_ptr member, so it is gone before the base destructor deletes the window's
    // remaining children.
    m_settingDialog = std::make_unique<SettingDialog>(static_cast<QWidget *>(m_axWidget), this);
    m_settingDialog->hide();

    // The panels act on this window's one control through its executor.
    m_attributeToolBar = new AttributeToolBar(m_exeCommand, this);
    m_layerToolBar = new LayerToolBar(m_exeCommand, this);
    auto *panelGrid = new QGridLayout;
    panelGrid->setContentsMargins(0, 0, 0, 0);
    panelGrid->setSpacing(1);
    panelGrid->setRowStretch(0, 2);
    // The order here is the column order. A null panel is skipped but keeps its number: with the
    // first two unset, the properties panel still goes to column 2, the layer panel to 3, and the
    // filler to column 6, after all of them.
    const QList<QWidget *> panels{m_drawingPanel, m_modifyPanel, m_attributeToolBar,
                                  m_layerToolBar, m_blockPanel,  m_notesPanel};
    for (int column = 0; column < panels.size(); ++column) {
        if (panels.at(column))
            panelGrid->addWidget(panels.at(column), 0, column);
    }
    panelGrid->addWidget(m_fillWidget, 0, panels.size());
    panelGrid->setAlignment(Qt::AlignLeft);
    m_fillWidget->setStyleSheet(QStringLiteral("background-color:#434343"));
    m_fillWidget->setFixedHeight(kFillHeight);

    // Top to bottom: title bar, panels, drawing row, status row, bottom grip.
    ui->verticalLayout->removeItem(ui->horizontalLayout);
    // addLayout refuses a layout that still has a parent, so the link has to be cut first.
    ui->horizontalLayout->setParent(nullptr); // to be added again, below the drawing row
    ui->verticalLayout->setSpacing(0);
    ui->verticalLayout->addWidget(m_titleBar);
    ui->verticalLayout->addLayout(panelGrid);
    ui->verticalLayout->addLayout(drawingRow, 1);
    ui->verticalLayout->addLayout(ui->horizontalLayout);
    ui->verticalLayout->addWidget(bottomPull);

    m_layerListDialog = new LayerListDialog(this);
    m_layerListDialog->hide();
    m_layerListDialog->setParent(this);
    m_layerListDialog->setWindowFlags(m_layerListDialog->windowFlags() | Qt::WindowStaysOnTopHint);
}

// Signals from the title bar, command line and layer panel come to the window, while the layer
// list and the layer panel also talk to each other directly. Call it once only: a second call
// would make each slot run twice per signal.
void MainWindow::connectParts() {
    connect(m_titleBar, &VedUDUWindow::MinimizeWindowSig, this, &MainWindow::MinimizeWindowSlot);
    connect(m_titleBar, &VedUDUWindow::MaximizeWindowSig, this, &MainWindow::MaximizeWindowSlot);
    connect(m_titleBar, &VedUDUWindow::CloseWindowSig, this, &MainWindow::CloseWindowSlot);
    connect(m_titleBar, &VedUDUWindow::moveMainWindowSig, this, &MainWindow::moveMainWindowSlot);
    connect(m_titleBar, &VedUDUWindow::tagMainwindowBeginPosSig, this, &MainWindow::mainWindowBeginPosSlot);
    connect(m_titleBar, &VedUDUWindow::resizeMainWindowSignal, this, &MainWindow::resizeMainWindow);
    connect(m_titleBar, &VedUDUWindow::openSetFormSig, this, [this] { m_settingDialog->exec(); });
    connect(this, &MainWindow::isModifiedSig, m_titleBar, &VedUDUWindow::DWGisModifedSlot);

    connect(m_commandForm, &CommandForm::SendCommandCadSig, this, &MainWindow::SendCommandToCadSlot);
    connect(m_commandForm, &CommandForm::sendCommandStepSig, this, &MainWindow::SendCommandStepToCadSlot);
    connect(m_commandForm, &CommandForm::CommandHeightChangedSig, this,
            &MainWindow::CommandHeightChangedSlot);
    connect(this, &MainWindow::GetCommandMsgSig, m_commandForm, &CommandForm::UpdateCommandText);

    connect(m_layerListDialog, &LayerListDialog::IsOnOffChangedSig, m_layerToolBar,
            &LayerToolBar::LayerIsOnOffChangedSlot);
    connect(m_layerListDialog, &LayerListDialog::IsFrzUnFrzChangedSig, m_layerToolBar,
            &LayerToolBar::LayerIsFrzOrUnFrzChangedSlot);
    connect(m_layerListDialog, &LayerListDialog::IsLckUnLCKChangedSig, m_layerToolBar,
            &LayerToolBar::LayerIsLckOrUnLckChangedSlot);
    connect(m_layerListDialog, &LayerListDialog::ColorChangedSig, m_layerToolBar,
            &LayerToolBar::LayerColorChangedSlot);
    connect(m_layerListDialog, &LayerListDialog::CurLayerChangedSig, m_layerToolBar,
            &LayerToolBar::CurLayerChangedSlot);
    connect(m_layerToolBar, &LayerToolBar::ClearLayerSig, m_layerListDialog,
            &LayerListDialog::ClearLayerSlot);
    connect(m_layerToolBar, &LayerToolBar::updateLayerListSignal, this, &MainWindow::updateLayerListSlot);
    connect(m_layerToolBar, &LayerToolBar::openLayerList, this, [this] {
        // Worked out at each opening, so the list follows the panel when the layout has moved it.
        // A panel at (200, 39) puts the list at (268, 71).
        m_layerListDialog->move(m_layerToolBar->pos() + kLayerListOffset);
        m_layerListDialog->show();
    });
}

// A width of 300 comes back as 512, one of 900 unchanged.
int MainWindow::ClampWidth(int width) {
    return qMax(width, kResizeWidthLimit);
}

int MainWindow::ClampHeight(int height) {
    return qMax(height, kResizeHeightLimit);
}

void MainWindow::MinimizeWindowSlot() {
    showMinimized();
}

// m_normalState is 1 while the window has its normal size and 0 while maximised. Moving and
// resizing test it, so it has to change together with the geometry. Both helpers get the same
// m_normalGeometry, which links the way back to the way out.
void MainWindow::MaximizeWindowSlot() {
    if (m_normalState == 1) {
        maximiseFrameless(*this, m_normalGeometry, true);
        m_normalState = 0;
        m_titleBar->setMaximizeIcon(true);
    } else {
        restoreFrameless(*this, m_normalGeometry);
        m_normalState = 1;
        m_titleBar->setMaximizeIcon(false);
    }
}

// A running command is stopped before the window is asked to close.
void MainWindow::CloseWindowSlot() {
    QString running;
    if (m_axWidget && ZoDivoZ(m_axWidget).IsRuningCommand(running))
        ZoDivoZ(m_axWidget).StopAllCommand();
    // This leads to closeEvent, so the save question can still keep the window open; a command
    // stopped above is not resumed then.
    close();
}

// Must run at the start of a drag: moveMainWindowSlot works from this saved corner, not from where
// the window is now. Without it a drag would start from the corner of the previous one, or from
// (0, 0) the first time.
void MainWindow::mainWindowBeginPosSlot() {
    m_dragStart = frameGeometry().topLeft();
}

void MainWindow::moveMainWindowSlot(QPoint point) {
    if (m_normalState == 1)
        move(movedFramePosition(m_dragStart, point));
}

// Does nothing while maximised. When the helper returns no rectangle the geometry stays as it is;
// otherwise the limits are applied last, so a target of 400 x 600 becomes 512 x 600.
void MainWindow::resizeMainWindow(QPoint mouseNow, QPoint delta, int curPos) {
    Q_UNUSED(delta);
    if (m_normalState == 0)
        return;
    if (const std::optional<QRect> target = resizedFrameGeometry(geometry(), mouseNow, curPos, minimumSize()))
        setGeometry(target->x(), target->y(), ClampWidth(target->width()), ClampHeight(target->height()));
}

void MainWindow::updateLayerListSlot(LayerProperty layerProperty) {
    Q_UNUSED(layerProperty); // the popup lists no rows in this window
}

void MainWindow::openFileByPath(QString path) {
    if (!m_axWidget)
        return;
    // A path that arrives while a question about the drawing is open waits its turn: paths open
    // one after the other, in the order they came.
    m_pendingPaths << path;
    // The question box runs its own event loop, so this slot can be entered again while
    // openOnePath is still busy. The path is queued by now, and the outer call's loop will take
    // it.
    if (m_openingPaths)
        return;
    m_openingPaths = true;
    // The list is tested again after each path, so late arrivals are included: if B and C come in
    // while A's question is showing, this loop opens B, then C. Refusing the question drops just
    // the path it was asked for.
    while (!m_pendingPaths.isEmpty())
        openOnePath(m_pendingPaths.takeFirst());
    m_openingPaths = false;
}

void MainWindow::openOnePath(const QString &path) {
    // A new drawing replaces the one shown: its unsaved changes are asked about first.
    if (!mayCloseDrawing())
        return;
    ZoDivoZ control(m_axWidget);
    // Only a successful open changes m_path and the modified flag. The flag is cleared after the
    // call, so a change event raised during loading does not leave the new drawing marked as
    // modified.
    if (control.OpenDwgFile(path)) {
        m_path = path;
        m_isModified = false;
        emit isModifiedSig(false);
    } else {
        qWarning() << "MainWindow: could not open" << path;
        DialogSeam::critical(this, tr("错误"), tr("无法打开文件“%1”。").arg(QDir::toNativeSeparators(path)));
    }
    // Done after a failure as well, so that the layout buttons and panels match whatever the
    // control holds now.
    control.ZoomAll();
    GetAllLayoutNameSlot();
    if (m_attributeToolBar)
        m_attributeToolBar->ResetToByLayer();
    if (m_layerToolBar)
        m_layerToolBar->UpdateLayerList();
}

// Shared by closing the window and opening another file. True means the caller may go on: nothing
// was changed, the user gave the changes up, or they were saved. A failed save counts as staying.
bool MainWindow::mayCloseDrawing() {
    if (!m_isModified)
        return true;
    QMessageBox box(QMessageBox::Question, tr("提示"), tr("当前文件有未保存的内容\n需要保存当前文档吗?"),
                    QMessageBox::NoButton, this);
    // Standard buttons keep their values under the translated captions, so the answer can be
    // compared with the enum.
    box.addButton(QMessageBox::Save)->setText(tr("保存"));
    box.addButton(QMessageBox::Discard)->setText(tr("不保存"));
    box.addButton(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Save);
    const QMessageBox::StandardButton answer = DialogSeam::exec(box);
    // The flag stays set, as nothing was saved; openOnePath clears it once the new file is open.
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // A drawing without a file yet needs a name from the user. Cancelling that dialog leaves the
    // target empty, and the drawing stays open.
    QString target = m_path;
    if (target.isEmpty())
        target = DialogSeam::getSaveFileName(this, tr("请选择要保存文件的路径"), QString(),
                                             QStringLiteral("DWG(*.dwg);;DXF(*.dxf)"));
    if (target.isEmpty())
        return false;
    if (!ZoDivoZ(m_axWidget).SaveDwgFile(target)) {
        DialogSeam::critical(this, tr("错误"), tr("保存失败！"));
        return false;
    }
    // The next save goes to this file without asking for a name.
    m_path = target;
    m_isModified = false;
    emit isModifiedSig(false);
    return true;
}

// An ignored close event leaves the window open.
void MainWindow::closeEvent(QCloseEvent *event) {
    if (mayCloseDrawing())
        event->accept();
    else
        event->ignore();
}

// Qt reports the keypad key as Key_Enter and the main one as Key_Return, so this test matches the
// keypad key. The event is passed on to the base class either way.
void MainWindow::keyPressEvent(QKeyEvent *event) {
    qDebug() << " ket _enter";
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Enter) {
        qDebug() << " ket _enter";
        m_commandForm->on_LE_command_returnPressed();
    }
    QWidget::keyPressEvent(event);
}
