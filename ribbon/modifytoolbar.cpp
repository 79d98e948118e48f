/*
 * Builds the modify panel from constant tables: a row gives a plain button's text, icon, tip,
 * place and command code, and separate tables hold the variants of the three split buttons.
 * CreateButtons makes the widgets and connects them, then layOut places the plain ones by table
 * index, so button lists and tables must keep the same order. A click on a plain button runs its
 * row's code; a split button goes through its trigger slot, which runs the variant currently
 * chosen on it.
 */
#include "modifytoolbar.h"

#include "horizontalmenubutton.h"
#include "modifytoolform.h"
#include "panelparts.h"
#include "styledbackground.h"
#include "ui_modifytoolbar.h"

#include <QCoreApplication>
#include <QRect>
#include <QToolButton>

namespace {
// Translation context for the table texts. It must equal the context written in the
// QT_TRANSLATE_NOOP marks, which only flag a string for extraction; on a mismatch translate()
// finds no entry and returns the source text.
const char kContext[] = "ModifyToolBar";

// One plain button. text and toolTip are source strings, translated when the button is built; icon
// is a file name below the panel's icon folder.
struct PlainButton {
    const char *text;
    const char *icon;
    const char *toolTip;
    QRect geometry; // empty: hidden for good
    int code;
};

// Move, rotate, copy, mirror, stretch and scale: the text stands beside the icon.
const PlainButton kTextButtons[] = {
    {QT_TRANSLATE_NOOP("ModifyToolBar", "移动"), "movement.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar", "移动(MOVE)\n将对象在指定方向上移动指定距离\n\n"
                                        "使用坐标、栅格捕捉和其他工具可以精确移动对象 "),
     QRect(14, 12, 52, 20), 93},
    {QT_TRANSLATE_NOOP("ModifyToolBar", "旋转"), "Spin.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar", "旋转（ROTATO）\n绕基点旋转对象\n\n"
                                        "可以围绕基点将选定的对象旋转到一个绝对的角度。 "),
     QRect(76, 12, 52, 20), 94},
    {QT_TRANSLATE_NOOP("ModifyToolBar", "复制"), "copy.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar", "复制(COPY)\n将对象复制到指定方向上的指定距离处\n\n"
                                        "使用COPYMODE系统变量，可以控制是否自动创建多个副本。 "),
     QRect(14, 40, 52, 20), 89},
    {QT_TRANSLATE_NOOP("ModifyToolBar", "镜像"), "Mirror.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar",
                       "镜像(MIRROR)\n创建选定对象的镜像副本\n\n"
                       "可以创建表示半个图形的对象，选择这些对象并沿指定的线进行镜像以创建另一半。 "),
     QRect(76, 40, 52, 20), 90},
    {QT_TRANSLATE_NOOP("ModifyToolBar", "拉伸"), "extrude.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "拉伸(TRETCH)\n通过窗选或多边形的方式拉伸对象\n\n将拉伸交窗口部分包围的对象。将移动（而不是拉伸）"
         "完全包含在窗交窗口中的对象或单独选定的对象。\n某些对象类型（列如圆、椭圆和块）无法拉伸。 "),
     QRect(), kNoCommand},
    {QT_TRANSLATE_NOOP("ModifyToolBar", "缩放"), "Zoom.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "缩放(SCALE)\n放大或缩小选定对象，缩放后保持对象比例不变。\n\n要缩放对象，请设定基点和比例因子。"
         "基点将作为缩放操作中心，并保持静止。\n比例因子大于1时将放大对象，比例因子介于0和1之间将缩小对象"
         "。 "),
     QRect(14, 70, 52, 20), 95},
};

// Erase, explode and offset: icon only, in a column of their own.
const PlainButton kIconButtons[] = {
    {"D", "delete_small.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "删除(DELETE)\n从图形删除对象\n\n无需选择要删除的对象，而是可以输入一个选项，例如，输入L删除绘制的"
         "上一个对象，输入p删除前一个选择集，\n或者输入ALL删除所有对象。还可以输?以获取所有选项列表。 "),
     QRect(226, 12, 20, 20), 30},
    {"E", "break down.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar", "分解(EXPLOD)\n将复合对象分解为其部件对象\n\n"
                                        "在希望单独修改复合对象的部件时，可分解复合对象。\n"
                                        "可以分解的对象包括块、多段线及面域等。 "),
     QRect(226, 38, 20, 20), 101},
    {"O", "Offset_small.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar", "偏移(OFFSET)\n创建同心圆、平行线和等距曲线。\n\n"
                                        "可以在指定距离或通过一个点偏移对象。偏移对象后，\n"
                                        "可以使用修剪和延伸这种有效方式来创建包含多条平行线和曲线的图形。 "),
     QRect(226, 64, 20, 20), 91},
};

// The first row matters: its tip is put on the split button at start-up, and the text, id and icon
// given to the button in CreateButtons repeat this row. Changing the first row means changing that
// constructor call as well.
const RibbonVariant kTrimVariants[] = {
    {"Trim", QT_TRANSLATE_NOOP("ModifyToolBar", "修剪"), "cut__small.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "1>修剪(TRIM)\n对象以适合其他对象的边\n\n要修建对象，请选择边界。然后按Enter键并选择要修剪的对象。"
         "\n要将所有对象用作边界,请在首次出现”选择对象”提示时按Enter键。 "),
     96},
    {"Extend", QT_TRANSLATE_NOOP("ModifyToolBar", "延伸"), "Extended_small.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "2>延伸(EXTEND)\n延伸对象以适合其他对象的边\n\n要延伸对象，首先请选择边界，然后按Enter键并选择要"
         "延伸的对象。要将所有对象用作边界，\n请在首次出现”选择对象”提示时按Enter键。 "),
     97},
};

const RibbonVariant kFilletVariants[] = {
    {"Fillet", QT_TRANSLATE_NOOP("ModifyToolBar", "圆角"), "Fillet.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "1>圆角(FILLET)\n给对象加圆角\n\n在此时示例中，创建的圆弧与选定的两条直线均相切。直线被修剪到圆弧"
         "的两端。要创建一个锐角转角，请输入零作为半径。 "),
     99},
    {"Chamfering", QT_TRANSLATE_NOOP("ModifyToolBar", "倒角"), "daojiao_samll.svg",
     QT_TRANSLATE_NOOP("ModifyToolBar",
                       "倒角(CHAMFER)\n给对象加倒角\n\n将按用户选择的对象的次序应用指定的距离和角度。 "),
     98},
};

// Both arrays run the same command, each with its own kind.
const RibbonVariant kArrayVariants[] = {
    {"RectangleArray", QT_TRANSLATE_NOOP("ModifyToolBar", "矩形阵列"), "Array.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "矩形阵列(ARRAY)\n按任意行、列和层级组合分部对象副本。\n\n创建选定对象的副本的行和阵列。 "),
     92, false, "R"},
    {"RingArray", QT_TRANSLATE_NOOP("ModifyToolBar", "环形阵列"), "array/huanxingzhenlie_small.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolBar",
         "“环形阵列”上下文菜单提供完整范围的设置，用于对间距、项目数和阵列中的层级进行调整。您也可以在选定"
         "的环形阵列上使用夹点来更改阵列配置。 "),
     92, false, "PO"},
};

const QSize kPanelSize(268, 112);
const QSize kMenuSize(200, 30);
const QSize kPageSize(190, 94);
const QSize kTextButtonSize(52, 20);
// The title strip fills the bottom of the panel: 92 + 20 = 112, the height in kPanelSize.
constexpr int kTitleTop = 92;
constexpr int kTitleHeight = 20;
} // namespace

ModifyToolBar::ModifyToolBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_ModifyToolBar) {
    ui->setupUi(this);
    CreateButtons();

    m_page = new ModifyToolForm(getter, this);
    m_titleBtn = PanelParts::titleButton(this, tr("修改"), m_page, kMenuSize, kPageSize);

    // The fixed size has to be set before layOut(), which reads width() for the title strip and so
    // gets 268. layOut() also dereferences m_titleBtn, so the title button has to exist by then.
    setFixedSize(kPanelSize);
    layOut();
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::AllWidgets));
}

ModifyToolBar::~ModifyToolBar() {
    delete ui;
}

void ModifyToolBar::CreateButtons() {
    const QString icons = PanelParts::iconFolder("Modify");
    // Serves both tables of plain buttons. It captures icons by reference, so it must not outlive
    // this function.
    const auto makePlain = [this, &icons](const PlainButton &spec) {
        QToolButton *button = PanelParts::toolButton(
            this, QCoreApplication::translate(kContext, spec.text), icons + QString::fromUtf8(spec.icon),
            QCoreApplication::translate(kContext, spec.toolTip), 20, Qt::ToolButtonIconOnly);
        PanelParts::runOnClick(button, this, spec.code);
        // A default QRect has no area, so isEmpty() marks the row as hidden. The button is still
        // returned and added to its list, which keeps list index and table index equal.
        if (spec.geometry.isEmpty())
            button->hide();
        return button;
    };

    for (const PlainButton &spec : kTextButtons)
        m_textButtons << makePlain(spec);

    m_trimBtn = new HorizontalMenuButton(tr("修剪"), QStringLiteral("Trim"),
                                         icons + QStringLiteral("cut__small.svg"), this);
    m_trimBtn->setToolTip(QCoreApplication::translate(kContext, kTrimVariants[0].toolTip));
    addVariants(m_trimBtn, kContext, icons, kTrimVariants);
    connect(m_trimBtn, &HorizontalMenuButton::Btnclicked, this, &ModifyToolBar::trimBtnTrigger);

    m_filletBtn = new HorizontalMenuButton(tr("圆角"), QStringLiteral("Fillet"),
                                           icons + QStringLiteral("Fillet.svg"), this);
    m_filletBtn->setToolTip(QCoreApplication::translate(kContext, kFilletVariants[0].toolTip));
    addVariants(m_filletBtn, kContext, icons, kFilletVariants);
    connect(m_filletBtn, &HorizontalMenuButton::Btnclicked, this, &ModifyToolBar::filletBtnTrigger);

    m_arrayBtn = new HorizontalMenuButton(tr("阵列"), QStringLiteral("RectangleArray"),
                                          icons + QStringLiteral("Array.svg"), this);
    m_arrayBtn->setToolTip(QCoreApplication::translate(kContext, kArrayVariants[0].toolTip));
    addVariants(m_arrayBtn, kContext, icons, kArrayVariants);
    connect(m_arrayBtn, &HorizontalMenuButton::Btnclicked, this, &ModifyToolBar::ArrayBtnTrigger);
    m_arrayBtn->SetShowText(false);

    for (const PlainButton &spec : kIconButtons)
        m_iconButtons << makePlain(spec);

    // makePlain creates every button as icon only; this call switches the text buttons to text
    // beside the icon. It needs m_textButtons to be filled and leaves the icon column alone.
    SetShowText(true);
}

void ModifyToolBar::SetShowText(bool show) {
    // qAsConst keeps the range loop from detaching a shared QList.
    for (QToolButton *button : qAsConst(m_textButtons))
        button->setToolButtonStyle(show ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void ModifyToolBar::layOut() {
    // The index links button and row: at i = 4 (stretch) the rectangle is empty and the loop moves
    // on, and i = 5 (scale) still gets its own QRect(14, 70, 52, 20).
    for (int i = 0; i < m_textButtons.size(); ++i) {
        const QRect geometry = kTextButtons[i].geometry;
        if (geometry.isEmpty())
            continue;
        m_textButtons[i]->setGeometry(geometry);
        m_textButtons[i]->setFixedSize(kTextButtonSize);
    }
    for (int i = 0; i < m_iconButtons.size(); ++i)
        m_iconButtons[i]->setGeometry(kIconButtons[i].geometry);
    // The split buttons take x 140 to 208, between the second text column, which ends at 76 + 52 =
    // 128, and the icon column at 226.
    m_trimBtn->move(140, 12);
    m_trimBtn->SetButtonSize(68, 20, true);
    m_filletBtn->move(140, 40);
    m_filletBtn->SetButtonSize(68, 20, true);
    m_arrayBtn->move(140, 70);
    m_arrayBtn->SetButtonSize(68, 20, true);
    m_titleBtn->setGeometry(0, kTitleTop, width(), kTitleHeight);
}

// The variant is looked up at click time, so the table passed here must be the one given to
// addVariants for this button.
void ModifyToolBar::trimBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_trimBtn, kTrimVariants));
}

void ModifyToolBar::filletBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_filletBtn, kFilletVariants));
}

void ModifyToolBar::ArrayBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_arrayBtn, kArrayVariants));
}

void ModifyToolBar::mousePressEvent(QMouseEvent *) {}

void ModifyToolBar::mouseReleaseEvent(QMouseEvent *) {}

void ModifyToolBar::mouseMoveEvent(QMouseEvent *) {}

// A QWidget subclass does not draw its style sheet background by itself, so its paintEvent has to
// do it.
void ModifyToolBar::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
