/*
 * Lays out the draw panel and turns its clicks into command codes. Each variant table below is
 * used twice: the constructor hands it to addVariants together with its split button, and that
 * button's slot hands the same table to runCurrentVariant, whose result goes to callCommand. The
 * panel keeps no record of what was picked, because the split button holds the current key. Button
 * and table must therefore stay paired in both places. Line and polyline have no variants, so
 * their slots go from a fixed code straight to callCommand.
 */
#include "drawingtoolsbar.h"

#include "drawingtoolform.h"
#include "horizontalmenubutton.h"
#include "panelparts.h"
#include "styledbackground.h"
#include "ui_drawingtoolsbar.h"
#include "verticalmenubutton.h"

#include <QToolButton>

namespace {
// Must equal the context written in every QT_TRANSLATE_NOOP below. The macro only marks a string
// for extraction and leaves the source text in the table, so the translation has to be looked up
// later under this same context; under another one the lookup finds nothing and the source text
// stays.
const char kContext[] = "DrawingToolsBar";

// A row's command code can't be worked out from its position: the first row has 52, while the
// following four run from 74 to 77. When rows are moved or added, each code has to travel with its
// key, so "Three_point" keeps 76 wherever it stands.
const RibbonVariant kCircleVariants[] = {
    {"Center_radius", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心，半径"), "Circular/Center radius_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心、半径（CirCle）\n用圆心和半径创造圆"), 52},
    {"Center_diameter", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心，直径"),
     "Circular/Center diameter_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心、直径\n用圆心和直径创建圆"), 74},
    {"Two_point", QT_TRANSLATE_NOOP("DrawingToolsBar", "两点"), "Circular/Two points_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "两点\n用直径的两点点创建圆"), 75, true},
    {"Three_point", QT_TRANSLATE_NOOP("DrawingToolsBar", "三点"), "Circular/Three dots_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "三点\n用圆周上的三个点创建圆"), 76},
    {"Ta_ta_radius", QT_TRANSLATE_NOOP("DrawingToolsBar", "相切，相切，半径"),
     "Circular/Tangent radius_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "相切、相切、半径\n以指定半径创建相切与两个对象的圆"), 77, true},
};

// The codes jump here too, from 51 in the first row to 78 through 86 in the rest. Several keys
// differ only in the order of their parts, such as "sP_cP_Angle" (79) and "cP_sP_Angle" (85), so
// check the whole key when editing a row.
const RibbonVariant kArcVariants[] = {
    {"AcThreePoints", QT_TRANSLATE_NOOP("DrawingToolsBar", "三点"), "Arc/Three dots_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "三点\n用三点创建圆弧"), 51},
    {"sP_cP_eP", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点,圆心,端点"),
     "Arc/starting point Center of circle Endpoint_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点 圆心 端点\n用起点，圆心和端点创建圆弧"), 78, true},
    {"sP_cP_Angle", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点，圆心，角度"),
     "Arc/starting point Center of circle  angle_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点、圆心、角度\n用起点、圆心、包含角创建圆弧"), 79},
    {"sP_cP_length", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点，圆心，长度"),
     "Arc/starting point Center of circle   length_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点、圆心、长度\n用起点、圆心、弦长创建圆弧"), 80},
    {"sP_eP_Angle", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点，端点，角度"),
     "Arc/starting point Endpoint angle_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点、端点、角度\n用起点、端点、包含角创建圆弧"), 81, true},
    {"sP_eP_direction", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点，端点，方向"),
     "Arc/starting point Endpoint direction_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点、端点、方向\n用起点、端点、起点处的切线方向创建圆弧"), 82},
    {"sP_eP_radius", QT_TRANSLATE_NOOP("DrawingToolsBar", "起点，端点，半径"),
     "Arc/starting point Endpoint radius_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "起点、端点、半径\n用起点、端点、半径创建圆弧"), 83},
    {"cP_sP_eP", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心，起点，端点"),
     "Arc/Center of circle starting point Endpoint_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心 起点 端点\n 用圆心、起点和用于确定端点的第三个点创建圆弧"),
     84, true},
    {"cP_sP_Angle", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心，起点，角度"),
     "Arc/Center of circle  starting point angle_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心 起点 角度\n 用圆心、起点和包含角创建圆弧"), 85},
    {"cP_sP_Length", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心，起点，长度"),
     "Arc/Center of circle starting point length_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心 起点 长度\n 用圆心、弦长创建圆弧"), 86},
};

// The codes run against the row order, 50 before 49.
const RibbonVariant kRectVariants[] = {
    {"rectangleAct", QT_TRANSLATE_NOOP("DrawingToolsBar", "矩形"), "Rectangle/rectangle_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "矩形(RECTANG)\n创建矩形多线段"), 50},
    {"polygonAct", QT_TRANSLATE_NOOP("DrawingToolsBar", "多边形"), "Rectangle/Polygon_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "多边形(POLYGON)\n创建等边闭合多边形"), 49},
};

const RibbonVariant kEllipseVariants[] = {
    {"CenterCircle", QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心"), "CenterCircle/Center of circle_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "圆心\n用于指定的中心点创造椭圆"), 53},
    {"EllipticalArc", QT_TRANSLATE_NOOP("DrawingToolsBar", "椭圆弧"), "CenterCircle/Elliptical arc_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "椭圆弧"), 54, true},
};

// A single variant still gets a table, so the hatch button is filled and run by the same two
// helpers as the other split buttons.
const RibbonVariant kHatchVariants[] = {
    {"PatternFilling", QT_TRANSLATE_NOOP("DrawingToolsBar", "图案填充"),
     "PatternFilling/Pattern fill_small.svg",
     QT_TRANSLATE_NOOP("DrawingToolsBar", "图案填充(HATCH)\n使用填充图案域或填充封闭区域填充或选定对象填充"),
     64},
};

// These two codes stand alone because their buttons are plain tool buttons with no key to look up.
constexpr int kLineCode = 47;
constexpr int kPolylineCode = 48;
// Upper edge of the title strip; the tool buttons have to end above it. The lowest one starts at
// 64 and is 20 high, so it ends at 84.
constexpr int kTitleTop = 90;
const QSize kPanelSize(280, 112);
const QSize kMenuSize(200, 30);
const QSize kPageSize(190, 94);
} // namespace

// The getter is passed to the base without being moved, because the drop-down page needs it again
// further down.
DrawingToolsBar::DrawingToolsBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_DrawingToolsBar) {
    ui->setupUi(this);
    const QString icons = PanelParts::iconFolder("Drawing");

    m_lineBtn = PanelParts::toolButton(this, tr("直线"), icons + QStringLiteral("straight line_small.svg"),
                                       QString(), 32, Qt::ToolButtonTextUnderIcon);
    connect(m_lineBtn, &QToolButton::clicked, this, &DrawingToolsBar::OnStraightLineBtnTrigger);
    m_polylineBtn =
        PanelParts::toolButton(this, tr("多段线"), icons + QStringLiteral("Polyline_small.svg"),
                               tr("多段线(PLINE)\n创建二维多段线"), 32, Qt::ToolButtonTextUnderIcon);
    connect(m_polylineBtn, &QToolButton::clicked, this, &DrawingToolsBar::OnPolylineBtnTrigger);

    // The key given here is current until the first pick, so it must be a key of kCircleVariants.
    // Icon and tool tip are set by hand to match that row; changing the initial variant means
    // changing all three.
    m_circleBtn = new VerticalMenuButton(tr("圆"), QStringLiteral("Center_radius"),
                                         icons + QStringLiteral("Circular/Center radius_small.svg"), this);
    m_circleBtn->setToolTip(tr("圆心、半径（CirCle）\n用圆心和半径创造圆"));
    addVariants(m_circleBtn, kContext, icons, kCircleVariants);
    connect(m_circleBtn, &VerticalMenuButton::Btnclicked, this, &DrawingToolsBar::CircularBtnTrigger);

    m_arcBtn = new VerticalMenuButton(tr("圆弧"), QStringLiteral("AcThreePoints"),
                                      icons + QStringLiteral("Arc/Three dots_small.svg"), this);
    m_arcBtn->setToolTip(tr("三点\n用三点创建圆弧"));
    addVariants(m_arcBtn, kContext, icons, kArcVariants);
    connect(m_arcBtn, &VerticalMenuButton::Btnclicked, this, &DrawingToolsBar::ArcBtnTrigger);

    // With no text the button shows its icon alone, also after a pick. The ellipse and hatch
    // buttons are built the same way.
    m_rectBtn = new HorizontalMenuButton(QString(), QStringLiteral("rectangleAct"),
                                         icons + QStringLiteral("Rectangle/rectangle_small.svg"), this);
    m_rectBtn->setToolTip(tr("矩形(RECTANG)\n创建矩形多线段"));
    addVariants(m_rectBtn, kContext, icons, kRectVariants);
    connect(m_rectBtn, &HorizontalMenuButton::Btnclicked, this, &DrawingToolsBar::RectBtnTrigger);

    m_ellipseBtn =
        new HorizontalMenuButton(QString(), QStringLiteral("CenterCircle"),
                                 icons + QStringLiteral("CenterCircle/Center of circle_small.svg"), this);
    addVariants(m_ellipseBtn, kContext, icons, kEllipseVariants);
    connect(m_ellipseBtn, &HorizontalMenuButton::Btnclicked, this, &DrawingToolsBar::CenterCircleTrigger);

    m_hatchBtn =
        new HorizontalMenuButton(QString(), QStringLiteral("PatternFilling"),
                                 icons + QStringLiteral("PatternFilling/Pattern fill_small.svg"), this);
    m_hatchBtn->setToolTip(tr("图案填充(HATCH)\n使用填充图案域或填充封闭区域填充或选定对象填充"));
    addVariants(m_hatchBtn, kContext, icons, kHatchVariants);
    connect(m_hatchBtn, &HorizontalMenuButton::Btnclicked, this, &DrawingToolsBar::PatternFillingTrigger);

    // The page has to exist before the title button, which takes it as an argument.
    m_page = new DrawingToolForm(getter, this);
    m_titleBtn = PanelParts::titleButton(this, tr("绘图"), m_page, kMenuSize, kPageSize);

    // Has to come before the title button is placed, because that geometry is computed from
    // width() and height().
    setFixedSize(kPanelSize);
    m_lineBtn->setGeometry(8, 16, 50, 62);
    m_polylineBtn->setGeometry(70, 16, 40, 62);
    m_polylineBtn->setFixedSize(40, 62);
    m_circleBtn->move(120, 16);
    m_circleBtn->SetButtonSize(50, 62, true);
    m_arcBtn->move(176, 16);
    m_arcBtn->SetButtonSize(40, 62, true);
    // The three small buttons form one column at x = 219, with tops 26 apart: 12, 38 and 64. At a
    // height of 20 this leaves gaps of 6, and the right edge at 267 stays inside the panel's 280.
    m_rectBtn->move(219, 12);
    m_rectBtn->SetButtonSize(48, 20, true);
    m_ellipseBtn->move(219, 38);
    m_ellipseBtn->SetButtonSize(48, 20, true);
    m_hatchBtn->move(219, 64);
    m_hatchBtn->SetButtonSize(48, 20, true);
    // Fills the strip below the tools across the full width: 280 wide and 112 - 90 = 22 high.
    m_titleBtn->setGeometry(0, kTitleTop, width(), height() - kTitleTop);

    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::ToolButtons));
}

// Frees only the struct of widget pointers. The widgets are children of this panel, and QWidget's
// destructor deletes them afterwards.
DrawingToolsBar::~DrawingToolsBar() {
    delete ui;
}

void DrawingToolsBar::OnStraightLineBtnTrigger() {
    callCommand(PanelParts::runCode(kLineCode));
}

void DrawingToolsBar::OnPolylineBtnTrigger() {
    callCommand(PanelParts::runCode(kPolylineCode));
}

// The button only announces the click, so the variant is read at this moment. If "Two_point" is
// current, its row in kCircleVariants carries code 75.
void DrawingToolsBar::CircularBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_circleBtn, kCircleVariants));
}

void DrawingToolsBar::ArcBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_arcBtn, kArcVariants));
}

void DrawingToolsBar::RectBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_rectBtn, kRectVariants));
}

void DrawingToolsBar::CenterCircleTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_ellipseBtn, kEllipseVariants));
}

void DrawingToolsBar::PatternFillingTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_hatchBtn, kHatchVariants));
}

// An empty body is enough to stop the event: it arrives accepted and stays so, while QWidget's own
// handler would ignore it and let it go on to the parent. Calling the base class here, or in the
// two handlers below, would undo that.
void DrawingToolsBar::mousePressEvent(QMouseEvent *) {}

void DrawingToolsBar::mouseReleaseEvent(QMouseEvent *) {}

void DrawingToolsBar::mouseMoveEvent(QMouseEvent *) {}

// A plain QWidget subclass doesn't draw the background from its style sheet unless its paint event
// does so.
void DrawingToolsBar::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
