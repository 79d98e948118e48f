/*
 * Lays out a fixed-size panel with a text and a dimension split button above a title that drops
 * down a page, and turns clicks into drawing commands. One table per split button both fills its
 * menu and, on a click, maps the key that is then current to a command code. The slots run no
 * command themselves: they wrap that lookup in a function and hand it to callCommand. The
 * constructor depends on its order, since CreateButtons makes the buttons it then positions, and
 * the page must exist before the title button takes it over.
 */
#include "notestoolbar.h"

#include "horizontalmenubutton.h"
#include "notestoolform.h"
#include "panelparts.h"
#include "styledbackground.h"
#include "ui_notestoolbar.h"
#include "verticalmenubutton.h"

#include <QCoreApplication>
#include <QToolButton>

namespace {
// Must equal the context in the QT_TRANSLATE_NOOP entries below. Those only mark the strings for
// extraction; the lookup happens at run time with this context, and a mismatch would leave the
// source text untranslated.
const char kContext[] = "NotesToolBar";

// The first entry must stay the button's start state: CreateButtons gives the button this key and
// icon and takes entry 0's tooltip. A click with "MultilineText" current runs 63, with
// "Singlelinetext" 62.
const RibbonVariant kTextVariants[] = {
    {"MultilineText", QT_TRANSLATE_NOOP("NotesToolBar", "多行文字"), "Text_large.svg",
     QT_TRANSLATE_NOOP("NotesToolBar",
                       "多行文字(MTEXT)\n创建多行文字对象\n\n可以将若干文字段落创建为单个多行文字对象。"
                       "使用内置编辑器，可以格式化文字外观，列和边界。"),
     63},
    {"Singlelinetext", QT_TRANSLATE_NOOP("NotesToolBar", "单行文字"), "TextSingal.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolBar",
         "单行文字(TEXT)\n输入文字的同时在屏幕上显示。\n\n可以使用单行文字创建一行或多行文字，其中，每行文字"
         "都是独立的对象，\n可以对齐移动，格式设置或其他修改。在文本框中单击鼠标右键可选择快捷菜单上的选项"
         "。"),
     62},
};

// Menu order; the codes follow the keys ("angle", third here, runs 70).
const RibbonVariant kDimensionVariants[] = {
    {"linear", QT_TRANSLATE_NOOP("NotesToolBar", "线性"), "linear/Linear_large.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "线性(DrawRotatedDimension)\n创建线性标注\n\n"
                                       "使用水平，竖直或旋转的尺寸线创建线性标注。"),
     66},
    {"alignment", QT_TRANSLATE_NOOP("NotesToolBar", "对齐"), "linear/Align_large.svg",
     QT_TRANSLATE_NOOP("NotesToolBar",
                       "对齐(DIMALIGNED)\n创建对齐线性标注\n\n创建与尺寸界线的原点对齐的线性标注。"),
     67},
    {"angle", QT_TRANSLATE_NOOP("NotesToolBar", "角度"), "linear/Angle_large.svg",
     QT_TRANSLATE_NOOP("NotesToolBar",
                       "角度(DIMANGULAR)\n创建角度标注\n\n"
                       "测量选定的对象或3个点之间的角度。可以选择的对象包括圆弧，圆和直线等。"),
     70},
    {"radius", QT_TRANSLATE_NOOP("NotesToolBar", "半径"), "linear/Radius_large.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolBar",
         "半径(DIMRADIUS)\n创建圆或圆弧的半径标注\n\n测量选定圆或圆弧的半径，并显示前面带有半径符号的标注文"
         "字。可以使用夹点轻松的重新定位生成的半径标注。"),
     68, true},
    {"diameter", QT_TRANSLATE_NOOP("NotesToolBar", "直径"), "linear/Diameter_large.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolBar",
         "直径(DIMDIAMETER)\n创建圆或圆弧的直径标注\n\n测量选定圆或圆弧的直径，并显示前面带有直径符合的标注"
         "文字。\n可以使用夹点轻松的重新定位生成的直径标注。"),
     69},
};

// Built and hidden for good: no variant runs a command.
const RibbonVariant kLeaderVariants[] = {
    {"leadWire", QT_TRANSLATE_NOOP("NotesToolBar", "引线"), "lead.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "引线\n创建多重引线对象"), kNoCommand},
    {"addLeadWire", QT_TRANSLATE_NOOP("NotesToolBar", "添加引线"), "linewire/addLeadWire_big.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "添加引线\n将引线添加至现有的多重引线对象"), kNoCommand},
    {"delLeadWire", QT_TRANSLATE_NOOP("NotesToolBar", "删除引线"), "linewire/delLeadWire.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "删除引线\n从现有的多重引线对象中删除引线"), kNoCommand},
    {"alignLeads", QT_TRANSLATE_NOOP("NotesToolBar", "对齐"), "linewire/alignLeads_big.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "对齐\n对齐并间隔排列选定的多重引线对象"), kNoCommand},
    {"mergeLeader", QT_TRANSLATE_NOOP("NotesToolBar", "合并"), "linewire/mergeLeader_big.svg",
     QT_TRANSLATE_NOOP("NotesToolBar", "合并\n将包含块的选定多重引线合并到一行或一列中"), kNoCommand},
};

// The sizes depend on each other: the page leaves 10 pixels of the menu's width and 2 of its
// height free, and the title, 20 high from y 92, ends exactly at the panel's height of 112.
const QSize kPanelSize(162, 112);
const QSize kMenuSize(200, 50);
const QSize kPageSize(190, 48);
constexpr int kTitleTop = 92;
constexpr int kTitleHeight = 20;
} // namespace

NotesToolBar::NotesToolBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_NotesToolBar) {
    ui->setupUi(this);
    CreateButtons();

    // The page gets the same getter, so its own buttons can issue commands without going through
    // this panel. The panel is its parent only until titleButton puts it into the menu.
    m_page = new NotesToolForm(getter, this);
    m_titleBtn = PanelParts::titleButton(this, tr("注释"), m_page, kMenuSize, kPageSize);

    // Has to come before the title's geometry below, which reads width() and so gets 162.
    setFixedSize(kPanelSize);
    // With these sizes the text button spans x 24 to 74 and the dimension button 80 to 142. Both
    // end at y 74, clear of the title at 92.
    m_textBtn->move(24, 12);
    m_textBtn->SetButtonSize(50, 62, true);
    m_linearBtn->move(80, 12);
    m_linearBtn->SetButtonSize(62, 62, true);
    m_titleBtn->setGeometry(0, kTitleTop, width(), kTitleHeight);

    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::AllWidgets));
}

NotesToolBar::~NotesToolBar() {
    // The form object is no QObject, so no parent frees it. The buttons are children of the panel
    // and go with it.
    delete ui;
}

// To be called once, as the constructor does: a second call would add another set of buttons over
// the first and leave the members pointing at the new set only.
void NotesToolBar::CreateButtons() {
    const QString icons = PanelParts::iconFolder("Notes");

    m_textBtn = new VerticalMenuButton(tr("文字"), QStringLiteral("MultilineText"),
                                       icons + QStringLiteral("Text_large.svg"), this);
    m_textBtn->setToolTip(QCoreApplication::translate(kContext, kTextVariants[0].toolTip));
    addVariants(m_textBtn, kContext, icons, kTextVariants);
    connect(m_textBtn, &VerticalMenuButton::Btnclicked, this, &NotesToolBar::wordBtnTrigger);

    m_taggingBtn = PanelParts::toolButton(this, tr("标注"), icons + QStringLiteral("Label_large.svg"),
                                          tr("标注\n在单个命令会话中创建多种类型的标注。"), 40,
                                          Qt::ToolButtonTextUnderIcon);
    connect(m_taggingBtn, &QToolButton::clicked, this, &NotesToolBar::taggingBtnTrigger);
    // An explicit hide outlasts the showing of the parent, so the button does not reappear when
    // the panel is shown.
    m_taggingBtn->hide();

    // Key, icon and tooltip are those of the first dimension variant, so what the button shows at
    // the start is also what a first click runs: "linear", code 66.
    m_linearBtn = new HorizontalMenuButton(tr("线性"), QStringLiteral("linear"),
                                           icons + QStringLiteral("linear/Linear_large.svg"), this);
    m_linearBtn->setToolTip(QCoreApplication::translate(kContext, kDimensionVariants[0].toolTip));
    addVariants(m_linearBtn, kContext, icons, kDimensionVariants);
    connect(m_linearBtn, &HorizontalMenuButton::Btnclicked, this, &NotesToolBar::linearBtnTrigger);

    m_leadWireBtn = new HorizontalMenuButton(tr("引线"), QStringLiteral("leadWire"),
                                             icons + QStringLiteral("lead.svg"), this);
    m_leadWireBtn->setToolTip(tr("引线（MLEDER）\n创建多重引线对象。\n\n"
                                 "多重引线对象通常包含箭头、水平基线、引线或曲线和多行文字对象或块"));
    addVariants(m_leadWireBtn, kContext, icons, kLeaderVariants);
    connect(m_leadWireBtn, &HorizontalMenuButton::Btnclicked, this, &NotesToolBar::leadWireBtnTrigger);
    m_leadWireBtn->hide();

    m_formBtn = PanelParts::toolButton(this, tr("表格"), icons + QStringLiteral("form.svg"),
                                       tr("表格\n创建空的表格对象。"), 20, Qt::ToolButtonTextBesideIcon);
    connect(m_formBtn, &QToolButton::clicked, this, &NotesToolBar::formBtnTrigger);
    m_formBtn->hide();
}

// The key is read when the command function runs, not when it is built here, so it is the button's
// state at that moment that counts. A key missing from the table runs nothing.
void NotesToolBar::wordBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_textBtn, kTextVariants));
}

void NotesToolBar::taggingBtnTrigger() {}

// Same path as the text button, with the dimension table: after "angle" has been made current, the
// lookup yields 70.
void NotesToolBar::linearBtnTrigger() {
    callCommand(PanelParts::runCurrentVariant(m_linearBtn, kDimensionVariants));
}

void NotesToolBar::leadWireBtnTrigger() {
    // The leader variants have no command of their own.
    m_leadWireBtn->CurrentActionName();
}

void NotesToolBar::formBtnTrigger() {}

// QWidget's own handler would ignore the event and so pass it on to the parent. An empty override
// leaves it accepted, which ends it here; the two handlers below work the same way.
void NotesToolBar::mousePressEvent(QMouseEvent *) {}

void NotesToolBar::mouseReleaseEvent(QMouseEvent *) {}

void NotesToolBar::mouseMoveEvent(QMouseEvent *) {}

// A QWidget subclass does not draw the background of its style sheet by itself; without this
// override the panel's own area would lack it.
void NotesToolBar::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
