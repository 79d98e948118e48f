/*
 * Fills the modify panel's drop-down page with small icon buttons and one split button for the
 * draw order. Rows of kButtons with an empty rectangle become hidden buttons without a click
 * action; the others are connected to their command code. CreaterButtons has to run before
 * SetButtonSize, which walks the button list by index and dereferences the split button.
 */
#include "modifytoolform.h"

#include "horizontalmenubutton.h"
#include "panelparts.h"
#include "styledbackground.h"
#include "ui_modifytoolform.h"

#include <QCoreApplication>
#include <QRect>
#include <QToolButton>

namespace {
// Has to match the context in the QT_TRANSLATE_NOOP marks below, or the tips and variant names
// stay untranslated.
const char kContext[] = "ModifyToolForm";

struct SmallButton {
    const char *text; // the button's only name; not shown
    const char *icon;
    const char *toolTip;
    QRect geometry; // empty: hidden for good
    int code;
};

// Two of the 14 rows have a rectangle: break (code 102) and join (code 103). To show another
// button, its row needs both a rectangle and a command code, since the rectangle alone decides
// whether the click is connected.
const SmallButton kButtons[] = {
    {"sl", "Set to Bylayer.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "设置为ByLayer(SETBYLAYER)\n将选定对象的特性替代更改为ByLayer\n\n"
                                         "可以设定指定将哪些特性更改为ByLayer(包括颜色、线型、线宽和材质)。"),
     QRect(), kNoCommand},
    {"ch", "Change space.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolForm",
         "更改空间(CHSPACE)\n在模型空间和图纸空间之间移动对象\n\n将对象传输到图纸空间时，用户单击的源视口"
         "将确定所传输对象在图纸空间中的位置。将对象传输到模型空间时，用户单击的目标视口将确定所传输对象在"
         "模型空间中的位置 "),
     QRect(), kNoCommand},
    {"le", "Extended_large.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "拉长(LENHGTHEN)\n修改对象的长度和圆弧的包含角\n\n"), QRect(),
     kNoCommand},
    {"ed", "Edit polyline.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "编辑多段线（PEDIT）编辑多段线和三维多边形网格\n\n"), QRect(),
     kNoCommand},
    {"ep", "Edit spline.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "编辑样条曲线（SPLINEDIT）\n编辑样条曲线或样条曲线拟合多段线\n\n"),
     QRect(), kNoCommand},
    {"eh", "Edit hatch.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "编辑图案填充\n修改现有的图案填充对象\n\n修改特定于图案填充的特性"),
     QRect(), kNoCommand},
    {"ea", "Edit array.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolForm",
         "编辑阵列\n编辑关联阵列对象及其源对象\n\n在源对象进行修改之后，这些更改将动态反映在阵列上 "),
     QRect(), kNoCommand},
    {"al", "Modify_align.svg",
     QT_TRANSLATE_NOOP(
         "ModifyToolForm",
         "对齐\n在二维和三维空间中将对象与其他对象对齐\n\n可以指定一对、两对或三队源点和定义点以移动、旋转或"
         "倾斜选定的对象，\n从而将它们与其他对象上的点对齐 "),
     QRect(), kNoCommand},
    {"in", "interrupt.svg", QT_TRANSLATE_NOOP("ModifyToolForm", "打断（BREAK）\n在两点之间打断选定的对象"),
     QRect(10, 2, 20, 20), 102},
    {"ip", "Interrupt at point.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm",
                       "打断于点(BREAK)\n在一点打断选定的对象\n\n在有效对象包括直线、开放的多段线"
                       "和圆弧。不能在一点打断闭合对象（例如圆）"),
     QRect(), kNoCommand},
    {"me", "merge.svg", QT_TRANSLATE_NOOP("ModifyToolForm", "合并（JOIN）\n合并相似对象以形成一个完整对象"),
     QRect(35, 2, 20, 20), 103},
    {"re", "Reverse.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "反转（REVERSE）\n是直线、多段线、样条曲线、螺旋对象反向"), QRect(),
     kNoCommand},
    {"cp", "Copy nested objects.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "复制嵌套对象(NCOPY)\n复制在块和外部参照中嵌套的对象\n\n"), QRect(),
     kNoCommand},
    {"de", "Delete duplicate objects.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm",
                       "删除重复对象（OVERKILL）\n通过删除重复和不需要的对象来清理重叠的几何图形"),
     QRect(), kNoCommand},
};

// Each row has a command code of its own, 32 to 35. The first row supplies the tip at start-up,
// and the button's initial text, id and icon in CreaterButtons repeat it.
const RibbonVariant kOrderVariants[] = {
    {"Preposition", QT_TRANSLATE_NOOP("ModifyToolForm", "前置"), "PreOrPostposition/Preposition.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "前置(DRAWORDERTOPMOST)\n强制所选对象在所有对象之前显示"), 32},
    {"Postposition", QT_TRANSLATE_NOOP("ModifyToolForm", "后置"), "PreOrPostposition/Postposition.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "后置(DRAWORDERTOP)\n强制所选对象在所有对象之后显示"), 33},
    {"bring_above_object", QT_TRANSLATE_NOOP("ModifyToolForm", "置于对象之上"),
     "PreOrPostposition/Preposition.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "置于对象之上\n强制所选对象在指定对象之上显示"), 34},
    {"Put_under_object", QT_TRANSLATE_NOOP("ModifyToolForm", "置于对象之下"),
     "PreOrPostposition/Put_under_object.svg",
     QT_TRANSLATE_NOOP("ModifyToolForm", "置于对象之下\n强制所选对象在指定对象之下显示"), 35},
};
} // namespace

ModifyToolForm::ModifyToolForm(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_ModifyToolForm) {
    ui->setupUi(this);
    CreaterButtons();
    SetButtonSize();
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::AllWidgets));
}

ModifyToolForm::~ModifyToolForm() {
    delete ui;
}

void ModifyToolForm::CreaterButtons() {
    const QString icons = PanelParts::iconFolder("Modify");
    for (const SmallButton &spec : kButtons) {
        QToolButton *button = PanelParts::toolButton(
            this, QString::fromLatin1(spec.text), icons + QString::fromUtf8(spec.icon),
            QCoreApplication::translate(kContext, spec.toolTip), 20, Qt::ToolButtonIconOnly);
        // The click is connected only for a row with a rectangle, so the rows that carry
        // kNoCommand do not reach runOnClick.
        if (spec.geometry.isEmpty())
            button->hide();
        else
            PanelParts::runOnClick(button, this, spec.code);
        // Hidden buttons are added too, so that m_buttons[i] stays the button of kButtons[i].
        m_buttons << button;
    }

    m_orderBtn = new HorizontalMenuButton(tr("前置"), QStringLiteral("Preposition"),
                                          icons + QStringLiteral("PreOrPostposition/Preposition.svg"), this);
    m_orderBtn->setToolTip(QCoreApplication::translate(kContext, kOrderVariants[0].toolTip));
    addVariants(m_orderBtn, kContext, icons, kOrderVariants);
    connect(m_orderBtn, &HorizontalMenuButton::Btnclicked, this, &ModifyToolForm::PrepositionTrigger);
    m_orderBtn->SetShowText(false);
}

void ModifyToolForm::SetButtonSize() {
    // For example, i = 8 places break at x 10 and i = 10 places join at x 35; i = 9 has an empty
    // rectangle and is skipped without shifting the index.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (!kButtons[i].geometry.isEmpty())
            m_buttons[i]->setGeometry(kButtons[i].geometry);
    }
    // Starts one pixel to the right of the join button, whose rectangle ends at 35 + 20 = 55, and
    // shares its top of 2 and its height of 20.
    m_orderBtn->move(56, 2);
    m_orderBtn->SetButtonSize(40, 20, true);
}

// Serves the four variants of kOrderVariants, not only the one it is named after; the choice is
// read at click time.
void ModifyToolForm::PrepositionTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_orderBtn, kOrderVariants));
}

void ModifyToolForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
