/*
 * Connects the layer panel's buttons and the layer list's rows to the layer table of the current
 * drawing. Edits go through callControl or callCommand, which hand a callback the drawing's
 * control or executor. Direct edits write the records, redraw and, except for a colour, run
 * UpdateLayerList; commands started by name return without a rebuild, because the list follows
 * when they end. UpdateLayerList emits ClearLayerSig before the first updateLayerListSignal, so a
 * listener has to handle the signals in that order. The panel keeps no copy of the layer states:
 * each rebuild reads them from the drawing.
 */
#include "layertoolbar.h"

#include "drawwidget.h"
#include "execommand.h"
#include "layerrecords.h"
#include "layertoolform.h"
#include "panelparts.h"
#include "selectedentities.h"
#include "styledbackground.h"
#include "ui_layertoolbar.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QProxyStyle>

#include <memory>

using namespace ZoDivoZLib;

namespace {
// The same code is defined again in layertoolform.cpp; a change of the engine's number has to
// reach both.
constexpr int kLayerManagerCommand = 36;
constexpr int kAllLayersOnCommand = 37;
constexpr int kSelectedLayersOffCommand = 38;
// The engine's commands of the selected objects' layers: no command code names them.
const char kIsolateLayersCommand[] = "LAYISO";
const char kFreezeLayersCommand[] = "LAYFRZ";
const char kLockLayersCommand[] = "LAYLCK";
const char kMakeLayerCurrentCommand[] = "LAYMCUR";

// Counts the published layers over the whole run, for the log.
int g_publishedLayers = 0;

const char kLayerManagerIcon[] = ":/ZuRuz_resources/resources/vedUduSvg/Layer/Layer properties_large.svg";

// Tool buttons ignore "text-align" in a style sheet and centre their text; the current-layer
// button asks for its text at the left edge, so its style draws every text left-aligned.
class LeftAlignedTextStyle : public QProxyStyle {
  public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override {
        // Only the horizontal bits change: Qt::AlignCenter (0x84, horizontal 0x04 plus vertical
        // 0x80) becomes 0x81, left and still vertically centred. The mask is cleared before
        // AlignLeft is added, or two horizontal bits would stay set.
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
};

void redraw(QAxWidget *control) {
    ZoDivoZ(control).UpdateDisplay();
}
} // namespace

// The getter is copied into the base and needed again for the page, so it must not be moved from
// in the initialiser list.
LayerToolBar::LayerToolBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_LayerToolBar) {
    build(new LayerToolForm(getter, this));
}

LayerToolBar::LayerToolBar(ExeCommand *command, QWidget *parent)
    : ToolBaseWidget(parent, command), ui(new Ui_LayerToolBar) {
    build(new LayerToolForm(command, this));
}

// Shared tail of both constructors. setupUi has to come first, because it creates the buttons the
// other lines touch. By Qt's naming convention it also wires the on_toolButton_..._clicked slots,
// so renaming a button without its slot drops the connection with no compile error.
void LayerToolBar::build(LayerToolForm *page) {
    ui->setupUi(this);
    m_page = page;
    // A child widget is shown together with its parent unless it was hidden explicitly.
    m_page->hide();
    ui->toolButton_layerMatch->hide();
    ui->toolButton_layerProperty->setIcon(QIcon(QString::fromUtf8(kLayerManagerIcon)));
    ui->toolButton_layerProperty->setIconSize(QSize(40, 40));
    ui->toolButton_layerProperty->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::ToolButtons));
    // QWidget::setStyle does not take ownership, so the style is parented to the button and is
    // destroyed with it.
    auto *leftAligned = new LeftAlignedTextStyle;
    leftAligned->setParent(ui->toolButton_quicksetting);
    ui->toolButton_quicksetting->setStyle(leftAligned);
    setFixedSize(308, 112);
    InitToolTips();
    qDebug() << "LayerToolBar() initlayer";
}

LayerToolBar::~LayerToolBar() {
    delete ui;
}

// The source text of a tip is also its translation key, so changing even a space or a line break
// here detaches an existing translation.
void LayerToolBar::InitToolTips() {
    // clang-format off
    ui->toolButton_layerProperty->setToolTip(tr("图层特性(LAYER)\n管理图层和图层特性 "));
    ui->toolButton_layer->setToolTip(tr("图层\n用于选择图形中定义的图层和图层设置,以便将其置为当前 "));
    ui->toolButton_layoff->setToolTip(tr("关(Layoff)\n关闭选定对象的图层\n\n关闭选定对象的图层可使该对象不可见。如果在处理图形时需要不被遮挡的视图 \n或者如果不想打印细节(例如参考线),则此命令将很有用 "));
    ui->toolButton_layIsolate->setToolTip(tr("隔离\n隐藏或锁定除选定对象的图层之外的所有图层\n\n根据当前设置，除选定对象所在图层之外的所有图层均将关闭,\n在当前布局视口中冻结或锁定,保持可见且未锁定的图层称为隔离 "));
    ui->toolButton_freeze->setToolTip(tr("冻结\n冻结选定对象的图层\n\n冻结图层上的对象不可见。在大型图形中，\n冻结不需要的图层将加快显示和重生成的操作速度。在布局中，\n可以东结各个布局视口中的图层 "));
    ui->toolButton_LayLocking->setToolTip(tr("锁定\n选定对象的图层\n\n使用此命令，可以防止意外修改图层上的对象 \n还可以使用 LAVLOCKFADECTL 系统变量淡入锁定图层上对象的显示 "));
    ui->toolButton_SetToCurrent->setToolTip(tr("置为当前\n置为当前将当前图层设置为选定对象所在的图层\n\n可以通过选择当前图层上的对象来更改该图层。这是在图层特性管理器中\n指定图层名的又一简便方法 "));
    ui->toolButton_layAllOn->setToolTip(tr("打开所有图层\n打开图形中的所有图层。\n\n之前关闭的所有图层均将重新打开。在这些图层上创建的对象将变得可见，\n除非这些图层也被冻结 "));
    ui->toolButton_unIsolate->setToolTip(tr("取消隔离\n恢复使用 LAVISO 命令隐藏或锁定的所有图层\n\n反转之前的 LAVISO 命令的效果。使用LAVISO命令之后对图层设置所做的任何其他更改都将保留 "));
    ui->toolButton_unfreeze->setToolTip(tr("解冻所有图层\n解冻图形中的所有图层\n\n之前所有冻结的图层都将解冻。在这些图层上创建的对象将变得可见， \n除非这些图层也被关闭或已在各个布局视口中被冻结。\n必须逐个图层地解冻在各个布局视口中冻结的图层 "));
    ui->toolButton_unLocking->setToolTip(tr("锁定图层\n解锁选定对象的图层\n\n用户可以选择锁定图层上的对象并解锁该图层，而无需指定该图层的名称。 \n可以选择和修改已解锁图层上的对象 "));
    ui->toolButton_layerMatch->setToolTip(tr("匹配图层\n将选定对象的图层更改为与目标图层相匹配\n\n 如果在错误的图层上创建了对象，可以通过选择目标图层上的对象来更改该对象的图层 "));
    // clang-format on
}

// callControl runs its callback only when a drawing is open, so the callback being reached is the
// answer. The local flag relies on the callback running before callControl returns.
bool LayerToolBar::hasDrawing() {
    bool open = false;
    callControl([&open](QAxWidget *, ExeCommand *) { open = true; });
    return open;
}

// ---- the list

// Without a drawing the engine's current instance may still hold a closed drawing, whose layers
// are not the user's: the list is emptied and nothing is read.
void LayerToolBar::UpdateLayerList() {
    emit ClearLayerSig();
    if (hasDrawing()) {
        ForEachLayerRecord([this](IVxDrawLayerTableRecord *record) {
            if (const std::optional<LayerProperty> layer = layerPropertyOf(record)) {
                qDebug() << "init layer" << g_publishedLayers++;
                SendLayerProperty(*layer);
            }
            // False keeps the walk going; true would end it after this layer.
            return false;
        });
    }
    showCurrLayer(GetCurrentLayerName());
}

void LayerToolBar::ForEachLayerRecord(std::function<bool(IVxDrawLayerTableRecord *)> visit) {
    forEachLayerRecord(std::move(visit));
}

void LayerToolBar::SendLayerProperty(LayerProperty layerProperty) {
    qDebug() << "layerproperty.qsName" << layerProperty.qsName;
    emit updateLayerListSignal(layerProperty);
}

void LayerToolBar::showCurrLayer(QString qslayerNamer) {
    ui->toolButton_quicksetting->setText(tr("当前图层 ") + qslayerNamer);
}

QString LayerToolBar::GetCurrentLayerName() {
    QString name;
    callControl([&name](QAxWidget *control, ExeCommand *) {
        ZoDivoZ(control).GetSysVarString(QStringLiteral("CLAYER"), name);
    });
    return name;
}

bool LayerToolBar::SetCurrentLayer(QString name) {
    bool accepted = false;
    callControl([&](QAxWidget *control, ExeCommand *) {
        accepted = ZoDivoZ(control).SetSysVarString(QStringLiteral("CLAYER"), name);
        // On a refusal the callback leaves before the selection is touched, so no object is moved
        // onto a layer that did not become current.
        if (!accepted)
            return;
        ForEachSelectedEntity([&name](IVxDrawEntity *entity) {
            if (entity)
                entity->SetLayer(name);
            return false;
        });
        redraw(control);
    });
    return accepted;
}

// The button shows the layer that really is current: a refused name (a frozen or missing layer)
// must not look as if it had been taken.
void LayerToolBar::CurLayerChangedSlot(QString qslayerNamer) {
    if (!hasDrawing())
        return;
    SetCurrentLayer(qslayerNamer);
    showCurrLayer(GetCurrentLayerName());
}

// ---- the rows' edits

void LayerToolBar::writeLayer(const QString &name,
                              const std::function<void(IVxDrawLayerTableRecord *)> &write) {
    if (!hasDrawing())
        return;
    callControl([&](QAxWidget *control, ExeCommand *) {
        // The record is owned here and lives to the end of the if block, past the redraw. An
        // unknown name gives null: nothing is written, yet the list is still rebuilt, so the rows
        // go back to what the drawing holds.
        if (std::unique_ptr<IVxDrawLayerTableRecord> record = GetLayerRecordByName(name)) {
            write(record.get());
            redraw(control);
        }
    });
    UpdateLayerList();
}

void LayerToolBar::LayerIsOnOffChangedSlot(QString qsname, bool ison) {
    // The row reports "on" but the record stores "off", so the value is inverted: ison true writes
    // SetIsOff(false). The frozen and locked values are passed on unchanged.
    writeLayer(qsname, [ison](IVxDrawLayerTableRecord *record) { record->SetIsOff(!ison); });
}

void LayerToolBar::LayerIsFrzOrUnFrzChangedSlot(QString qsname, bool isFrz) {
    qDebug() << "LayerIsFrzOrUnFrzChangedSlot" << qsname;
    writeLayer(qsname, [isFrz](IVxDrawLayerTableRecord *record) { record->SetIsFrozen(isFrz); });
}

void LayerToolBar::LayerIsLckOrUnLckChangedSlot(QString qsname, bool isLck) {
    writeLayer(qsname, [isLck](IVxDrawLayerTableRecord *record) { record->SetIsLocked(isLck); });
}

// The row has already painted its new swatch, so the list is not rebuilt.
void LayerToolBar::LayerColorChangedSlot(QString qsname, int R, int G, int B) {
    // No hasDrawing() check is needed here: without a drawing the callback does not run, and no
    // rebuild follows that would have to be held back.
    callControl([&](QAxWidget *control, ExeCommand *) {
        std::unique_ptr<IVxDrawLayerTableRecord> record = GetLayerRecordByName(qsname);
        if (!record)
            return;
        VxDrawVcCmColor color;
        color.SetRGB(R, G, B);
        record->SetColor(&color);
        redraw(control);
    });
}

// ---- the buttons

void LayerToolBar::runLayerCommand(int code) {
    if (!hasDrawing())
        return;
    callControl([code](QAxWidget *control, ExeCommand *executor) {
        // The executor is tested separately from the control; without one the command is skipped,
        // but the redraw and the rebuild still take place.
        if (executor)
            executor->ExecuteCommandById(code);
        redraw(control);
    });
    UpdateLayerList();
}

// Redraws once after the walk instead of once per layer. The list is rebuilt, with a second walk
// of the table, only after the first one has ended.
void LayerToolBar::writeEveryLayer(const std::function<void(IVxDrawLayerTableRecord *)> &write) {
    if (!hasDrawing())
        return;
    callControl([&](QAxWidget *control, ExeCommand *) {
        ForEachLayerRecord([&write](IVxDrawLayerTableRecord *record) {
            if (record)
                write(record);
            return false;
        });
        redraw(control);
    });
    UpdateLayerList();
}

void LayerToolBar::on_toolButton_layoff_clicked() {
    runLayerCommand(kSelectedLayersOffCommand);
}

void LayerToolBar::on_toolButton_layAllOn_clicked() {
    runLayerCommand(kAllLayersOnCommand);
}

// There is no redraw or rebuild here: the command may still be waiting for the user to pick
// objects when this call returns, and a rebuild now would read the old states.
void LayerToolBar::runLayerPickCommand(const char *name) {
    callCommand([name](ExeCommand *executor) { executor->ExecuteCommandString(QString::fromLatin1(name)); });
}

void LayerToolBar::on_toolButton_layIsolate_clicked() {
    runLayerPickCommand(kIsolateLayersCommand);
}

void LayerToolBar::on_toolButton_freeze_clicked() {
    runLayerPickCommand(kFreezeLayersCommand);
}

void LayerToolBar::on_toolButton_LayLocking_clicked() {
    runLayerPickCommand(kLockLayersCommand);
}

void LayerToolBar::on_toolButton_SetToCurrent_clicked() {
    runLayerPickCommand(kMakeLayerCurrentCommand);
}

void LayerToolBar::on_toolButton_unIsolate_clicked() {
    writeEveryLayer([](IVxDrawLayerTableRecord *record) { record->SetIsOff(false); });
}

void LayerToolBar::on_toolButton_unfreeze_clicked() {
    writeEveryLayer([](IVxDrawLayerTableRecord *record) { record->SetIsFrozen(false); });
}

void LayerToolBar::on_toolButton_unLocking_clicked() {
    writeEveryLayer([](IVxDrawLayerTableRecord *record) { record->SetIsLocked(false); });
}

// The list follows when the manager ends: the view then reports a layer change.
void LayerToolBar::on_toolButton_layerProperty_clicked() {
    callCommand([](ExeCommand *executor) { executor->ExecuteCommandById(kLayerManagerCommand); });
}

void LayerToolBar::on_toolButton_quicksetting_clicked() {
    emit openLayerList();
}

// ---- events

void LayerToolBar::mousePressEvent(QMouseEvent *) {}
// QWidget's own handlers ignore mouse events, which passes them on to the parent. An empty
// override that does not call the base leaves the event accepted.
void LayerToolBar::mouseReleaseEvent(QMouseEvent *) {}
void LayerToolBar::mouseMoveEvent(QMouseEvent *) {}

void LayerToolBar::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
