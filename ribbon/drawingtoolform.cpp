/*
 * Builds a strip of small drawing buttons from two tables. Each row of kButtons becomes an icon
 * button whose click is bound to the row's command code, and rows without a rectangle are hidden.
 * The revision cloud drop-down is filled from kRevCloudVariants, and its click comes back to
 * RevCloudBtnTrigger, which runs the variant that is current at that moment. Positions are set
 * after all buttons exist, partly from the table and partly from fixed numbers in the constructor,
 * so a moved button may need changes in both places.
 */
#include "drawingtoolform.h"

#include "horizontalmenubutton.h"
#include "panelparts.h"
#include "styledbackground.h"
#include "ui_drawingtoolform.h"

#include <QCoreApplication>
#include <QRect>
#include <QToolButton>

namespace {
// Must equal the context in the QT_TRANSLATE_NOOP entries below, otherwise the translated texts
// are not found.
const char kContext[] = "DrawingToolForm";

struct SmallButton {
    // A bare file name; the constructor puts the icon folder in front of it.
    const char *icon;
    // Kept as source text, because the table is set up before main runs and no translator can be
    // in place by then. The constructor translates it.
    const char *toolTip;
    QRect geometry; // empty: hidden for good
    // In the table, kNoCommand goes with the empty rectangles and a real code with the placed
    // buttons. To bring a hidden button into use, give it both a rectangle and a code.
    int code;
};

const SmallButton kButtons[] = {
    {"Spline curve fitting.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "样条曲线拟合(SPLINE)\n使用拟合点绘制样条曲线。 "),
     QRect(10, 2, 20, 20), 55},
    {"Spline control points.svg", QT_TRANSLATE_NOOP("DrawingToolForm", "创建二维多段线(PLINE)"), QRect(),
     kNoCommand},
    {"Construction line.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "构造线(XLINE)\n创建无限长的线\n\n"
                                          "可以使用无限长的线来创建构造和参考线并且其可用于修建边界。"),
     QRect(), kNoCommand},
    {"Rays.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "射线(RAY)\n创建开始于一点并无线延长的线\n\n"
                                          "向一个方向无限延伸的直线（称为射线），可用作创建其他对象的参照。"),
     QRect(), kNoCommand},
    {"Multiple points.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm",
                       "多点（Point）\n创建多个点对象\n\n"
                       "可以使用MEASURE和DIVIDE沿对象创建点。使用DDPTYPE可以轻松指定点大小的样式。"),
     QRect(), kNoCommand},
    {"Equal division.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "定数等分(DIVIDE)\n沿对象的长度或周长创建等间隔排列的点对象或块"),
     QRect(31, 2, 20, 20), 57},
    {"Equidistant.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "定距等分(MEASURE)\n沿对象的长度或周长创建等间隔排列的点对象或块"),
     QRect(51, 2, 20, 20), 58},
    {"Area.svg",
     QT_TRANSLATE_NOOP(
         "DrawingToolForm",
         "面域(AREA)\n将包含封闭区域的对象转换为面域对象\n\n"
         "面域是用闭合的形式或环创建的二维区域。闭合多段线，闭合的多条直线和闭合的多条曲线都是有效的选"
         "择对象。曲线包括圆弧、圆、椭圆弧各样条曲线。"),
     QRect(), kNoCommand},
    {"Area coverage.svg",
     QT_TRANSLATE_NOOP(
         "DrawingToolForm",
         "区域覆盖(WIPEOUT)\n创建区域覆盖对象\n\n创建多边形区域，该区域将用当前背景色屏蔽其下面的对象。"
         "\n此区域覆盖区域由边框进行绑定，用户可以打开或关闭边框。也可以选择在屏幕上显示边框并在打印时隐"
         "藏它。"),
     QRect(), kNoCommand},
    {"3D polyline.svg",
     QT_TRANSLATE_NOOP(
         "DrawingToolForm",
         "三维多段线(3DPLOY)\n创建三维多段线\n\n三维多段线是作为单个对象创建的直线段互相连接而成的序列。"
         "\n三维多段线可以不共面，但是不能包括圆弧段。"),
     QRect(), kNoCommand},
    {"spiral.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", "螺旋(HELIX)\n创建二维螺旋或三维弹簧\n\n"
                                          "将螺旋用作SWEEP命令的扫掠路径以创建弹簧，螺纹和环形楼梯。"),
     QRect(), kNoCommand},
};

// One text; only the first variant's ends with a full-width full stop.
#define TW_REVCLOUD_TIP_FULL                                                                                                                                 \
    "矩形修订云线(REVCLOUD)"                                                                                                                           \
    "\n通过绘制矩形创建修订云线\n\n您可以通过指定的两个角点创建线的修订云线，也可以将闭合对象转换为修订云线" \
    "。使用修订云线亮显要查看的图形部分。"
#define TW_REVCLOUD_TIP_PLAIN                                                                                                                                \
    "矩形修订云线(REVCLOUD)"                                                                                                                           \
    "\n通过绘制矩形创建修订云线\n\n您可以通过指定的两个角点创建线的修订云线，也可以将闭合对象转换为修订云线" \
    "。使用修订云线亮显要查看的图形部分."

// One command for the three clouds, each started with its own kind (the last kind is the command's
// default, so the rectangle says it too).
const RibbonVariant kRevCloudVariants[] = {
    {"RevCloudBtn", QT_TRANSLATE_NOOP("DrawingToolForm", "矩形"), "Rectangular_revision_cloud_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", TW_REVCLOUD_TIP_FULL), 125, false, "R"},
    {"polygonCloudBtn", QT_TRANSLATE_NOOP("DrawingToolForm", "多边形"), "duobianxing.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", TW_REVCLOUD_TIP_PLAIN), 125, false, "P"},
    {"SKETCHCloudBtn", QT_TRANSLATE_NOOP("DrawingToolForm", "徒手画"), "tushouhua.svg",
     QT_TRANSLATE_NOOP("DrawingToolForm", TW_REVCLOUD_TIP_PLAIN), 125, false, "F"},
};
} // namespace

DrawingToolForm::DrawingToolForm(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_DrawingToolForm) {
    ui->setupUi(this);
    const QString icons = PanelParts::iconFolder("Drawing");

    // Holds just the buttons that have a place; the hidden ones get no geometry from the table.
    QList<QPair<QToolButton *, QRect>> shown;
    for (const SmallButton &spec : kButtons) {
        QToolButton *button = PanelParts::toolButton(this, QString(), icons + QString::fromUtf8(spec.icon),
                                                     QCoreApplication::translate(kContext, spec.toolTip), 20,
                                                     Qt::ToolButtonIconOnly);
        // Also called for the hidden buttons, which pass kNoCommand.
        PanelParts::runOnClick(button, this, spec.code);
        // A default QRect() has no width or height and therefore counts as empty.
        if (spec.geometry.isEmpty())
            button->hide();
        else
            shown.append({button, spec.geometry});
    }

    m_revCloudBtn =
        new HorizontalMenuButton(QString(), QStringLiteral("RevCloudBtn"),
                                 icons + QStringLiteral("Rectangular_revision_cloud_small.svg"), this);
    // RevCloudBtnTrigger reads the same table when a variant is started, so both calls have to
    // name the same one.
    addVariants(m_revCloudBtn, kContext, icons, kRevCloudVariants);
    connect(m_revCloudBtn, &HorizontalMenuButton::Btnclicked, this, &DrawingToolForm::RevCloudBtnTrigger);
    // Takes the tip of the second row, the polygon. Its wording is that of the other two rows,
    // apart from the final full stop in the first.
    m_revCloudBtn->setToolTip(QCoreApplication::translate(kContext, kRevCloudVariants[1].toolTip));

    // Lies below the part of the page that the drop-down shows.
    auto *blank = new QToolButton(this);

    for (const auto &button : shown)
        button.first->setGeometry(button.second);
    // Continues the row from the table: the last placed button starts at 51 and is 20 wide, so the
    // next free position is 71. Widening or moving a table button means moving this one too.
    m_revCloudBtn->move(71, 2);
    m_revCloudBtn->SetButtonSize(40, 20, true);
    m_revCloudBtn->SetShowText(false);
    // Measured from the bottom edge and 30 high, so 10 pixels stay free below it: with a height of
    // 100 it would cover 60 to 89. It uses the size that setupUi gave the form and does not follow
    // later resizing.
    blank->setGeometry(0, height() - 40, width(), 30);

    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::ToolButtons));
}

DrawingToolForm::~DrawingToolForm() {
    // The ui object has no parent to free it; the buttons are children of the form and go with it.
    delete ui;
}

void DrawingToolForm::RevCloudBtnTrigger() {
    // runCurrentVariant supplies the action and callCommand runs it with an executor. The
    // rectangle, for instance, means command 125 with "R", while the polygon uses the same command
    // with "P".
    callCommand(PanelParts::runCurrentVariant(m_revCloudBtn, kRevCloudVariants));
}

void DrawingToolForm::paintEvent(QPaintEvent *) {
    // Draws the style sheet background, which a QWidget subclass does not do on its own.
    paintStyledBackground(this);
}
