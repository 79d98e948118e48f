// The single-drawing window's handling of the control's events, the command-line relay, the
// status row with its layout buttons and drawing-aid toggles, and the selection read-out.
#include "mainwindow.h"

#include "attributetoolbar.h"
#include "checkedfilewriter.h"
#include "commandform.h"
#include "controlevents.h"
#include "drawingaids.h"
#include "execommand.h"
#include "layerrecords.h"
#include "layertoolbar.h"
#include "qaxwidget.h"
#include "selectedentities.h"
#include "ui_mainwindow.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QToolButton>

#include <memory>

using ZoDivoZLib::IVxDrawEntity;
using ZoDivoZLib::IVxDrawResbuf;
using ZoDivoZLib::ZoDivoZ;

namespace {
// Given to the properties panel when the selection is empty or its lineweights differ.
constexpr int kDefaultLineweight = -3;
constexpr int kLayoutButtonHeight = 28;

// Wraps the control's parameter list in the form the event readers take. The lambdas keep the bare
// pointer, so params must outlive the returned items. A null list gives items without accessors,
// left at their defaults.
EventItems itemsOf(IVxDrawResbuf *params) {
    EventItems items;
    if (!params)
        return items;
    items.count = params->Count();
    items.atLong = [params](int i) { return params->AtLong(i); };
    items.atString = [params](int i) { return params->AtString(i); };
    return items;
}
} // namespace

// ---- the control's events

void MainWindow::on_axWidget_InitComplete() {
    m_axWidget->setProperty("ShowPropertyWindow", true);
    // The same property is written three times, with one NAME=value setting each time.
    for (const char *setting : {"ENABLECOMMADLINEINFO=Y", "EnterRunPreCmd=N", "EnableUndo=Y"})
        m_axWidget->setProperty("Iniset", QString::fromLatin1(setting));
}

void MainWindow::on_axWidget_ObjModified(qlonglong id, bool stat) {
    Q_UNUSED(id);
    Q_UNUSED(stat);
}

// Reached through the form's by-name connection: renaming the slot or the control would cut the
// link without a compile error. The flag set here is what mayCloseDrawing tests, and the signal
// tells the title bar.
void MainWindow::on_axWidget_ObjectModifyed(qlonglong lId, bool isErase) {
    Q_UNUSED(lId);
    Q_UNUSED(isErase);
    m_isModified = true;
    emit isModifiedSig(true);
}

// Refreshes the list also for a file that was opened without going through openOnePath.
void MainWindow::on_axWidget_OpenFileComplete() {
    if (m_layerToolBar)
        m_layerToolBar->UpdateLayerList();
}

// The layer manager may have changed layers behind the panel's back; other commands cause no
// refresh here.
void MainWindow::on_axWidget_CommandEnded(QString sCmdName) {
    if (sCmdName == QLatin1String("VxLayerManager") && m_layerToolBar)
        m_layerToolBar->UpdateLayerList();
}

// Passes typing in the drawing on to the command line. Letters arrive as key codes, so they are
// added as capitals: code 76 appends "L". Enter (13) and Space (32) both send the line; other
// codes do nothing here, and pRet is left as it came.
void MainWindow::on_axWidget_VxKeyDown(int lVk, int &pRet) {
    qDebug() << "lvk" << lVk << "pRet" << pRet;
    if (lVk >= 'A' && lVk <= 'Z')
        m_commandForm->AppendCommandText(QString(QChar(lVk)));
    else if (lVk == 13 || lVk == 32)
        m_commandForm->SendCommandText();
}

void MainWindow::on_axWidget_CustomEvent(QString qscommand) {
    const bool commandLine = qscommand == QLatin1String("Vx_CommandLineInformation");
    const bool properties = qscommand == QLatin1String("UserEvent_PropertyDatas");
    if (!commandLine && !properties)
        return;
    // Fetched only for the two events handled here. The pointer owns the list until the function
    // returns, and since items borrows it, it has to stay alive through both readers below.
    const std::unique_ptr<IVxDrawResbuf> params(ZoDivoZ(m_axWidget).CustomEventParam());
    const EventItems items = itemsOf(params.get());
    if (commandLine) {
        // A parameter list that cannot be read as command-line information is dropped without a
        // signal.
        if (const auto info = readCommandLineInfo(items))
            emit GetCommandMsgSig(info->line, info->history, info->prompt);
        return;
    }
    // A report is shown only; it never changes the current layer or the selection.
    const auto report = readPropertyReport(items);
    if (!report)
        return;
    if (m_attributeToolBar) {
        // The reset comes before the report's values are filled in; done later, it would wipe them
        // out again.
        m_attributeToolBar->ResetToByLayer();
        m_attributeToolBar->GetCurObjectColor(report->isIndex, report->indexValue, report->red, report->green,
                                              report->blue);
    }
    if (m_layerToolBar)
        m_layerToolBar->showCurrLayer(report->layer);
    if (m_attributeToolBar) {
        m_attributeToolBar->GetCurObjLineType(report->lineType);
        m_attributeToolBar->GetCurObjLineWidth(report->lineWidth);
    }
}

// ---- command line

void MainWindow::SendCommandToCadSlot(QString qscommand) {
    qDebug() << "SendCommandToCadSlot :" << qscommand;
    // As in the drawing view: while a command runs the line is its input (empty: Enter), and
    // only a line sent while none runs is a command to remember.
    QString running;
    // The text goes to the running command even when empty, because an empty line is an answer
    // too.
    if (m_axWidget && ZoDivoZ(m_axWidget).IsRuningCommand(running)) {
        m_exeCommand->SendInput(qscommand);
        return;
    }
    m_exeCommand->ExecuteCommandString(qscommand);
}

// Passes on text for a command in progress; with none running there is nothing to receive it and
// it is dropped.
void MainWindow::SendCommandStepToCadSlot(QString qscommand) {
    QString running;
    if (m_axWidget && ZoDivoZ(m_axWidget).IsRuningCommand(running))
        m_exeCommand->SetCmdString(qscommand);
}

// The control above has the column's stretch, so it gives up or takes back the difference: when
// the command line grows from 100 to 160 in an unchanged window, the control loses 60.
void MainWindow::CommandHeightChangedSlot(int h) {
    m_commandForm->setFixedHeight(h);
}

// ---- status row: drawing aids

void MainWindow::SetButtomButtonStyle(QToolButton *button, bool isOn) {
    qDebug() << "isOn " << isOn;
    if (button)
        button->setStyleSheet(DrawingAid::buttonStyleSheet(isOn));
}

// Each aid is a set of three: its button, its own state flag and its command code. The handlers
// below follow the same pattern, and a mixed-up set would tie one aid's state to another's button.
void MainWindow::on_toolButton_grid_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_grid, m_gridOn, DrawingAid::kGridCode);
}
void MainWindow::on_toolButton_orthompde_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_orthompde, m_orthoOn, DrawingAid::kOrthoCode);
}
void MainWindow::on_toolButton_PolarAxis_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_PolarAxis, m_polarOn, DrawingAid::kPolarCode);
}
void MainWindow::on_toolButton_autosnap_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_autosnap, m_snapOn, DrawingAid::kObjectSnapCode);
}
void MainWindow::on_toolButton_ObjectTracking_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_ObjectTracking, m_trackingOn,
                       DrawingAid::kObjectTrackingCode);
}
void MainWindow::on_toolButton_DYN_clicked() {
    DrawingAid::toggle(*m_exeCommand, ui->toolButton_DYN, m_dynInputOn, DrawingAid::kDynamicInputCode);
}

// Lineweight display is switched on the control directly, without the executor or a command code.
void MainWindow::on_toolButton_lineWidth_clicked() {
    ZoDivoZ control(m_axWidget);
    DrawingAid::toggleLineweightDisplay(control, ui->toolButton_lineWidth, m_lineWeightOn);
}

void MainWindow::on_toolButton_autosnapSet_clicked() {
    ZoDivoZ(m_axWidget).CallDoubleParam1(QStringLiteral("Vx_ShowDrawSetDialog"), 1.0);
}

void MainWindow::InitSnapMenu() {
    m_snapMenu = new QMenu(this);
    QAction *settings = m_snapMenu->addAction(tr("设置"));
    connect(settings, &QAction::triggered, this, &MainWindow::on_Action_autosnapSetting);
    m_snapMenu->setStyleSheet(QStringLiteral("color:#ffffff"));
    // Presses on the snap button reach eventFilter only through this registration. It needs the
    // button from setupUi, so this function cannot run before the form is set up.
    ui->toolButton_autosnap->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    // A left click toggles snap once, through the button's own click; a right press asks for
    // the snap settings.
    if (watched == ui->toolButton_autosnap && event->type() == QEvent::MouseButtonPress) {
        qDebug() << "eventFilter ";
        // buttons() holds every button down at that moment, so a left press while the right one is
        // held counts as well.
        if (static_cast<QMouseEvent *>(event)->buttons() & Qt::RightButton)
            on_Action_autosnapSetting();
    }
    // The press is passed on rather than swallowed; otherwise the button would never emit clicked,
    // and a left click could not toggle snap.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_Action_autosnapSetting() {
    qDebug() << "on_Action_autosnapSetting";
}

// ---- status row: layouts

void MainWindow::ClearPageSwitchSlot() {
    // The buttons leave the row and are deleted, so a rebuild never leaves old ones behind.
    for (int i = m_layoutButtons.size() - 1; i >= 0; --i) {
        QToolButton *button = m_layoutButtons.at(i);
        ui->horizontalLayout->removeWidget(button);
        button->hide();
        // Deletion waits for the event loop, so a button whose signal is still being handled is
        // not destroyed in the middle of it. It was hidden above because it would otherwise stay
        // visible until then.
        button->deleteLater();
    }
    // The pointers must go now, since switchLayout walks this list and the buttons are about to be
    // deleted.
    m_layoutButtons.clear();
}

// Rebuilds the row from scratch. A null list is treated as empty and leaves no buttons.
void MainWindow::GetAllLayoutNameSlot() {
    ClearPageSwitchSlot();
    const std::unique_ptr<IVxDrawResbuf> names(ZoDivoZ(m_axWidget).GetAllLayoutName());
    const int count = names ? names->Count() : 0;
    // Runs backwards, so the last name becomes the first button and is the one marked current:
    // with three names the order is 2, 1, 0 and name 2 is highlighted.
    for (int i = count - 1; i >= 0; --i)
        AddPageSwitchButton(names->AtString(i), i == count - 1);
    for (QToolButton *button : qAsConst(m_layoutButtons))
        qDebug() << "btn text:" << button->text();
    ShowLayoutButtons();
}

// The button is only collected here and is in no layout until ShowLayoutButtons inserts it. The
// lambda may hold the bare pointer because the connection ends when the button is deleted.
void MainWindow::AddPageSwitchButton(QString name, bool isCurrent) {
    auto *button = new QToolButton(this);
    button->setText(name);
    button->setStyleSheet(isCurrent ? QStringLiteral("color:#FFFFFF;background-color:#333333;border:none;")
                                    : QStringLiteral("color:#FFFFFF;background-color:#595959;border:none;"));
    button->setFixedHeight(kLayoutButtonHeight);
    m_layoutButtons << button;
    connect(button, &QToolButton::clicked, this, [this, button] { switchLayout(button); });
}

void MainWindow::ShowLayoutButtons() {
    ui->horizontalLayout->setAlignment(Qt::AlignLeft);
    // Inserting at 0, 1, 2 and so on keeps the list's order and puts the buttons before the
    // widgets the form placed in this row.
    for (int i = 0; i < m_layoutButtons.size(); ++i) {
        qDebug() << "toolbtnlis " << i;
        ui->horizontalLayout->insertWidget(i, m_layoutButtons.at(i));
    }
}

void MainWindow::switchLayout(QToolButton *button) {
    m_currentLayoutName = button->text();
    ZoDivoZ(m_axWidget).SetCurrentLayout(m_currentLayoutName);
    qDebug() << "qsCurlayout" << m_currentLayoutName;
    // Buttons are compared by text, so the clicked one lights up and the rest go dark in a single
    // pass.
    for (QToolButton *other : qAsConst(m_layoutButtons))
        other->setStyleSheet(other->text() == m_currentLayoutName
                                 ? QStringLiteral("color:#FFFFFF;background-color:#333333;")
                                 : QStringLiteral("color:#FFFFFF;background-color:#595959;"));
}

// ---- selection read-out

void MainWindow::getSelectEntityPro() {
    // Reads the selection twice: first for a common colour, then for line types and lineweights.
    // What all entities share is shown in the properties panel.
    if (!m_attributeToolBar)
        return;
    int count = 0;
    bool first = true;
    bool same = true;
    int index = -1;
    int red = 0, green = 0, blue = 0;
    ForEachSelectedEntity([&](IVxDrawEntity *entity) {
        if (!entity)
            return false;
        ++count;
        const std::unique_ptr<ZoDivoZLib::IVxDrawVcCmColor> color(entity->TrueColor());
        // Without a colour object the parts become -1, outside 0 to 255, which selects the colour
        // index below.
        const int r = color ? color->GetRed() : -1;
        const int g = color ? color->GetGreen() : -1;
        const int b = color ? color->GetBlue() : -1;
        const auto outside = [](int v) { return v < 0 || v > 255; };
        // The first entity sets the reference, either an index or red, green and blue. In the
        // second case index stays -1, and that later tells the panel which kind it gets.
        if (first) {
            first = false;
            if (outside(r) || outside(g) || outside(b))
                index = entity->colorIndex();
            else
                red = r, green = g, blue = b;
            return false;
        }
        // With 255, 0, 0 as the reference, a second entity that has no colour object and index 1
        // is compared with -1 and does not match.
        const bool match = r < 0 ? entity->colorIndex() == index : (r == red && g == green && b == blue);
        if (!match)
            same = false;
        // A mismatch returns true to end the walk, as the answer is settled: same is never set
        // back.
        return !match;
    });
    // An empty or mixed selection leaves the panel's colour as it was.
    if (count > 0 && same)
        m_attributeToolBar->GetCurObjectColor(index > -1, index, red, green, blue);

    // This needs its own walk because the one above can end at the first differing colour, while
    // the sets must see every entity.
    QSet<QString> lineTypes;
    QSet<int> lineweights;
    ForEachSelectedEntity([&](IVxDrawEntity *entity) {
        if (entity) {
            lineTypes.insert(entity->LineType());
            lineweights.insert(entity->Lineweight());
        }
        return false;
    });
    // One distinct value is shown, anything else counts as mixed. Lineweights 25, 25 and 50 leave
    // two values in the set and give -3; 25 and 25 leave one and give 25. An empty selection gives
    // the defaults too.
    m_attributeToolBar->GetCurObjLineType(lineTypes.size() == 1 ? *lineTypes.begin() : QString());
    m_attributeToolBar->SetLineWeightValue(lineweights.size() == 1 ? *lineweights.begin()
                                                                   : kDefaultLineweight);
}

// ---- operations of the drawing

QString MainWindow::GetCurrentLayerName() {
    QString name;
    ZoDivoZ(m_axWidget).GetSysVarString(QStringLiteral("CLAYER"), name);
    return name;
}

// The result reports the system variable's write alone; SetLayerName is called whether or not that
// worked.
bool MainWindow::SetCurrentLayerName(QString name) {
    ZoDivoZ control(m_axWidget);
    const bool set = control.SetSysVarString(QStringLiteral("CLAYER"), name);
    control.SetLayerName(name);
    return set;
}

// The helper takes no control: it works on the current one, which the constructor set.
void MainWindow::ForEachLayerRecord(std::function<bool(ZoDivoZLib::IVxDrawLayerTableRecord *)> visit) {
    forEachLayerRecord(std::move(visit));
}

// The list is read after the command call, so it can show the layers that call changed.
void MainWindow::RunCommandAndRefreshLayers(int code) {
    m_exeCommand->ExecuteCommandById(code);
    if (m_layerToolBar)
        m_layerToolBar->UpdateLayerList();
}

// The name has no folder, so the page lands in the process's current directory. A failure is
// logged and returned, not shown to the user.
bool MainWindow::SaveControlDocumentation() {
    const QByteArray page = m_axWidget->generateDocumentation().toUtf8() + '\n';
    const tw::WriteResult written = tw::writeFileChecked(QStringLiteral("com_function.html"), page);
    if (!written)
        qWarning() << "MainWindow:" << written.error;
    return written.ok;
}

// clang-format off
void MainWindow::on_openDwg_clicked() { m_exeCommand->ExecuteCommandById(1); }
// The handlers in this group pass a fixed code straight to the executor. Unlike
// SendCommandToCadSlot they do not first look for a running command, and they do not refresh the
// layer list afterwards.
void MainWindow::on_drawLine_clicked() { m_exeCommand->ExecuteCommandById(47); }
void MainWindow::on_windowsZoom_clicked() { m_exeCommand->ExecuteCommandById(12); }
void MainWindow::on_MeasurementDis_clicked() { m_exeCommand->ExecuteCommandById(31); }
void MainWindow::on_importCAD_clicked() { m_exeCommand->ExecuteCommandById(2); }
void MainWindow::on_exportCAD_clicked() { m_exeCommand->ExecuteCommandById(7); }
void MainWindow::on_saveCAD_clicked() { m_exeCommand->ExecuteCommandById(3); }
void MainWindow::on_saveDwg_clicked() { m_exeCommand->ExecuteCommandById(4); }
void MainWindow::on_gridMode_clicked() { m_exeCommand->ExecuteCommandById(117); }
// clang-format on
