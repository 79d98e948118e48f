// The drawing view: its form, the status strip, the display settings, the control's events and
// the command line. Opening and saving are in drawwidgetfiles.cpp.
#include "drawwidget.h"

#include "commandform.h"
#include "commandlinekeys.h"
#include "controlevents.h"
#include "displaysettings.h"
#include "drawingaids.h"
#include "execommand.h"
#include "qaxwidget.h"
#include "ui_drawwidget.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using ZoDivoZLib::IVxDrawResbuf;
using ZoDivoZLib::ZoDivoZ;

namespace {
constexpr int kInitialCursorCross = 40;
constexpr int kCommandFormHeight = 100;
constexpr int kLayoutButtonHeight = 28;

const char *const kLayoutNameProperty = "layoutName";

// The control's layout names shown under a display name of their own; others show as they are.
struct LayoutDisplayName {
    const char *controlName;
    const char *displayName;
};
const LayoutDisplayName kLayoutDisplayNames[] = {
    {"Model", QT_TRANSLATE_NOOP("DrawWidget", "模型")},
    {"Layout1", QT_TRANSLATE_NOOP("DrawWidget", "布局1")},
    {"Layout2", QT_TRANSLATE_NOOP("DrawWidget", "布局2")},
};

QString layoutDisplayName(const QString &controlName) {
    for (const LayoutDisplayName &entry : kLayoutDisplayNames) {
        if (controlName == QLatin1String(entry.controlName))
            return QCoreApplication::translate("DrawWidget", entry.displayName);
    }
    return controlName;
}

QString currentLayoutStyle(bool withBorderRule) {
    return withBorderRule ? QStringLiteral("color:#FFFFFF;background-color:#333333;border:none;")
                          : QStringLiteral("color:#FFFFFF;background-color:#333333;");
}
QString otherLayoutStyle(bool withBorderRule) {
    return withBorderRule ? QStringLiteral("color:#FFFFFF;background-color:#595959;border:none;")
                          : QStringLiteral("color:#FFFFFF;background-color:#595959;");
}

// The items of the control's last custom event, for the readers in controlevents.h.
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

DrawWidget::DrawWidget(const FileParam &fileParam, QWidget *parent)
    : QWidget(parent), ui(new Ui_DrawWidget), _fileParam(fileParam) {
    ui->setupUi(this);
    ZoDivoZ control(ui->axWidget);
    control.MakeCurrentOcx();
    control.SetCursorCrossLong(kInitialCursorCross);
    _exeCommand = new ExeCommand(ui->axWidget);
    _modified = false;
    _exeCommand->ExecuteCommandById(DrawingAid::kDynamicInputCode);
    _commandForm = new CommandForm(this);
    _commandForm->setFixedHeight(kCommandFormHeight);
    arrangeForm();
    connect(_commandForm, &CommandForm::SendCommandCadSig, this, &DrawWidget::SendCommandToCadSlot);
    connect(_commandForm, &CommandForm::sendCommandStepSig, this, &DrawWidget::SendCommandStepToCadSlot);
    connect(_commandForm, &CommandForm::CommandHeightChangedSig, this, &DrawWidget::CommandHeightChangedSlot);
    connect(ui->axWidget, &QAxWidget::ObjectModifyed, this, &DrawWidget::on_axWidget_ObjModified);
    applyDisplaySettings();
}

DrawWidget::~DrawWidget() {
    // The control and the command line go after this part of the view: nothing they signal while
    // they go may reach it.
    disconnect(ui->axWidget, nullptr, this, nullptr);
    disconnect(_commandForm, nullptr, this, nullptr);
    delete _exeCommand;
    delete ui;
}

QAxWidget *DrawWidget::GetAxWidget() const {
    return ui->axWidget;
}

// The control above the command line in a column without gaps, the status strip below both.
void DrawWidget::arrangeForm() {
    ui->verticalLayout->removeWidget(ui->axWidget);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui->axWidget, 1);
    column->addWidget(_commandForm);
    ui->verticalLayout->insertLayout(0, column, 1);
}

void DrawWidget::applyDisplaySettings() {
    const DisplaySettings settings = readDisplaySettings();
    ZoDivoZ control(ui->axWidget);
    control.SetIniset(settings.isLeftDown ? QStringLiteral("FixedPosDrawCoord=Y")
                                          : QStringLiteral("FixedPosDrawCoord=N"));
    control.SetCursorCrossLong(settings.cursorSize);
    control.SetCursorPickRect(settings.targetSize);
    control.SetViewColor(colorFromPacked(settings.viewColor));
    control.CallLongParam1(QStringLiteral("Vx_SetLayoutViewColor"), settings.layoutColor);
}

// ---- status strip: drawing aids

void DrawWidget::SetButtomButtonStyle(QToolButton *toolBtn, bool isOn) {
    qDebug() << "isOn " << isOn;
    if (toolBtn)
        toolBtn->setStyleSheet(DrawingAid::buttonStyleSheet(isOn));
}

void DrawWidget::on_toolButton_grid_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_grid, _gridOn, DrawingAid::kGridCode);
}
void DrawWidget::on_toolButton_orthompde_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_orthompde, _orthoOn, DrawingAid::kOrthoCode);
}
void DrawWidget::on_toolButton_PolarAxis_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_PolarAxis, _polarOn, DrawingAid::kPolarCode);
}
void DrawWidget::on_toolButton_autosnap_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_autosnap, _objectSnapOn, DrawingAid::kObjectSnapCode);
}
void DrawWidget::on_toolButton_ObjectTracking_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_ObjectTracking, _objectTrackingOn,
                       DrawingAid::kObjectTrackingCode);
}
void DrawWidget::on_toolButton_DYN_clicked() {
    DrawingAid::toggle(*_exeCommand, ui->toolButton_DYN, _dynamicInputOn, DrawingAid::kDynamicInputCode);
}

void DrawWidget::on_toolButton_lineWidth_clicked() {
    ZoDivoZ control(ui->axWidget);
    DrawingAid::toggleLineweightDisplay(control, ui->toolButton_lineWidth, _lineWeightOn);
}

void DrawWidget::on_toolButton_autosnapSet_clicked() {
    ZoDivoZ(ui->axWidget).CallDoubleParam1(QStringLiteral("Vx_ShowDrawSetDialog"), 1.0);
}

// ---- status strip: layouts

void DrawWidget::GetAllLayoutNameSlot() {
    qDebug() << "GetAllLayoutNameSlot";
    for (int i = _layoutButtons.size() - 1; i >= 0; --i) {
        QToolButton *button = _layoutButtons.at(i);
        ui->horizontalLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    _layoutButtons.clear();

    const std::unique_ptr<IVxDrawResbuf> names(ZoDivoZ(ui->axWidget).GetAllLayoutName());
    QStringList layouts;
    const int count = names ? names->Count() : 0;
    for (int i = 0; i < count; ++i)
        layouts << names->AtString(i);
    for (int i = layouts.size() - 1; i >= 0; --i)
        AddPageSwitchSlot(layouts.at(i), layoutDisplayName(layouts.at(i)), i == layouts.size() - 1);

    ui->horizontalLayout->setAlignment(Qt::AlignLeft);
    for (int position = 0; position < _layoutButtons.size(); ++position) {
        qDebug() << "toolbtnlis " << position;
        ui->horizontalLayout->insertWidget(position, _layoutButtons.at(position));
    }
}

void DrawWidget::AddPageSwitchSlot(const QString &layoutName, const QString &displayName, bool isCurrent) {
    qDebug() << "AddPageSwitchSlot";
    auto *button = new QToolButton(this);
    button->setText(displayName);
    // The control's own name goes with the button: a layout may be called like a display name.
    button->setProperty(kLayoutNameProperty, layoutName);
    button->setStyleSheet(isCurrent ? currentLayoutStyle(true) : otherLayoutStyle(true));
    button->setFixedHeight(kLayoutButtonHeight);
    _layoutButtons << button;
    connect(button, &QToolButton::clicked, this, [this, button] { switchLayout(button); });
}

void DrawWidget::switchLayout(QToolButton *button) {
    _currentLayout = button->property(kLayoutNameProperty).toString();
    ZoDivoZ control(ui->axWidget);
    control.SetCurrentLayout(_currentLayout);
    if (_currentLayout != QLatin1String("Model")) {
        const DisplaySettings settings = readDisplaySettings();
        control.SetViewColor(colorFromPacked(settings.viewColor));
        control.CallLongParam1(QStringLiteral("Vx_SetLayoutViewColor"), settings.layoutColor);
        control.UpdateDisplay();
    }
    qDebug() << "qsCurlayout" << _currentLayout;
    for (QToolButton *other : qAsConst(_layoutButtons))
        other->setStyleSheet(other == button ? currentLayoutStyle(false) : otherLayoutStyle(false));
}

// ---- command line

void DrawWidget::SendCommandToCadSlot(QString qscommand) {
    // While a command runs the line is its input, and an empty line is Enter for it. Only a line
    // sent while none runs is a command: the program's last one, which an empty line starts
    // again (it may have been typed in another drawing, and must never become input here).
    QString running;
    if (ZoDivoZ(ui->axWidget).IsRuningCommand(running)) {
        _exeCommand->SendInput(qscommand);
        return;
    }
    _exeCommand->ExecuteCommandString(qscommand);
}

void DrawWidget::SendCommandStepToCadSlot(QString qscommand) {
    QString running;
    if (ZoDivoZ(ui->axWidget).IsRuningCommand(running))
        _exeCommand->SetCmdString(qscommand);
}

void DrawWidget::CommandHeightChangedSlot(int h) {
    _commandForm->setFixedHeight(h);
}

void DrawWidget::keyPressEvent(QKeyEvent *event) {
    // At a text prompt the space bar types a blank into the text; only Enter ends it.
    if (event->key() == Qt::Key_Space && controlAsksText()) {
        _commandForm->AppendCommandText(QStringLiteral(" "));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        _commandForm->on_LE_command_returnPressed();
    // Esc from the command line (its text field passes the key on): the drawing gets the same
    // key, so it cancels the running command or clears the selection just as there.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        QWidget *drawing = ui->axWidget;
        while (drawing->focusProxy())
            drawing = drawing->focusProxy();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(drawing, &escape);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- the control's events

void DrawWidget::on_axWidget_InitComplete() {
    ui->axWidget->setProperty("ShowPropertyWindow", true);
    for (const char *setting : {"ENABLECOMMADLINEINFO=Y", "EnterRunPreCmd=N", "EnableUndo=Y"})
        ui->axWidget->setProperty("Iniset", QString::fromLatin1(setting));
}

void DrawWidget::on_axWidget_ObjModified(qlonglong id, bool stat) {
    Q_UNUSED(id);
    Q_UNUSED(stat);
    _modified = true;
}

void DrawWidget::on_axWidget_CustomEvent(QString qscommand) {
    const bool commandLine = qscommand == QLatin1String("Vx_CommandLineInformation");
    const bool properties = qscommand == QLatin1String("UserEvent_PropertyDatas");
    if (!commandLine && !properties)
        return;
    const std::unique_ptr<IVxDrawResbuf> params(ZoDivoZ(ui->axWidget).CustomEventParam());
    const EventItems items = itemsOf(params.get());
    if (commandLine) {
        if (const auto info = readCommandLineInfo(items))
            _commandForm->UpdateCommandText(info->line, info->history, info->prompt);
        return;
    }
    if (const auto report = readPropertyReport(items))
        emit getObjParamsSig(report->isIndex, report->indexValue, report->red, report->green, report->blue,
                             report->layer, report->lineType, report->lineWidth);
}

void DrawWidget::on_axWidget_VxKeyDown(int lVk, int &pRet) {
    Q_UNUSED(pRet); // left as it is: the control goes on handling the key itself
    // Only the space bar's meaning depends on the prompt, so only it asks the control, and before
    // its Send moves the command on: the blank the key types next follows the same answer.
    _spaceTypesBlank.reset();
    if (lVk == kSpaceKey)
        _spaceTypesBlank = controlAsksText();
    switch (keyEffect(lVk, _spaceTypesBlank.value_or(false)).action) {
    case KeyEffect::Send:
        _commandForm->SendCommandText();
        break;
    case KeyEffect::Backspace:
        _commandForm->BackspaceCommandText();
        break;
    case KeyEffect::Clear:
        // Esc cancels the running command (the control does that) and what was typed for it:
        // left on the line, it would join whatever is typed next.
        _commandForm->ClearCommandText();
        break;
    case KeyEffect::Nothing:
        break;
    }
}

void DrawWidget::on_axWidget_VxKeyText(QString text) {
    // Characters typed without a key of their own (an input method's) ask the control themselves.
    const std::optional<bool> spaceKey = std::exchange(_spaceTypesBlank, std::nullopt);
    const QString typed = commandLineText(text, hasBlank(text) && (spaceKey ? *spaceKey : controlAsksText()));
    if (typed.isEmpty() || completesDrawingSettingsKeys(typed))
        return;
    _commandForm->AppendCommandText(typed);
}

bool DrawWidget::controlAsksText() const {
    return ZoDivoZ(ui->axWidget).IsAskingText();
}

// "O, S" typed in the drawing opens the drawing settings, as the settings button's shortcut
// says. Letters typed in the drawing reach the command line and no window shortcut, so the
// sequence is read here: an S that follows a lone O on the command line, unless it is part of a
// text the running command asks for.
bool DrawWidget::completesDrawingSettingsKeys(const QString &typed) {
    if (typed.compare(QLatin1String("S"), Qt::CaseInsensitive) != 0 ||
        _commandForm->commandText().compare(QLatin1String("O"), Qt::CaseInsensitive) != 0 ||
        controlAsksText())
        return false;
    _commandForm->BackspaceCommandText();
    // After the key has been handled: the dialog is modal.
    QMetaObject::invokeMethod(
        this, [this] { on_toolButton_autosnapSet_clicked(); }, Qt::QueuedConnection);
    return true;
}

void DrawWidget::on_axWidget_OpenFileComplete() {
    qDebug() << "on_axWidget_OpenFileComplete";
    GetAllLayoutNameSlot();
    emit resetAttributeSig();
    emit updateLayerSig();
}

void DrawWidget::on_axWidget_CommandEnded(QString sCmdName) {
    // The commands that change the layer table: the layer manager, the layer commands of the
    // selected objects, and the markups, which make the markup layer or switch it on or off. The
    // layer panel then shows the layers anew.
    static const QStringList changeLayers{"VxLayerManager", "LAYISO",        "LAYFRZ",       "LAYLCK",
                                          "LAYMCUR",        "OpenOrCloseLayer", "_Revcloud", "ET_Pencil",
                                          "ET_Arrow",       "ET_CoorDinate",    "ET_CircleMark", "ET_MatrixMark"};
    if (changeLayers.contains(sCmdName))
        emit updateLayerSig();
}
