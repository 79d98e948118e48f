/*
 * Builds a fixed-size block panel in which the insert and create buttons each pass one command
 * code to callCommand. The remaining controls are built too, but hidden, apart from a caption that
 * has neither menu nor connection. The constructor creates all the widgets first, then places them
 * and fills in their tooltips, because both of these steps dereference the button members.
 */
#include "piecetoolbar.h"

#include "horizontalmenubutton.h"
#include "panelparts.h"
#include "piecetoolform.h"
#include "styledbackground.h"
#include "ui_piecetoolbar.h"

#include <QCoreApplication>
#include <QToolButton>

namespace {
// The same context as in the table's QT_TRANSLATE_NOOP entries and the one tr() uses in this
// class, so the panel's strings are all looked up in one place.
const char kContext[] = "PieceToolBar";

// Listed on the hidden edit-attributes split button; neither runs a command.
const RibbonVariant kEditPropertyVariants[] = {
    {"Single", QT_TRANSLATE_NOOP("PieceToolBar", "单个"), "Edit properties.svg",
     QT_TRANSLATE_NOOP("PieceToolBar",
                       "单个\n单个编辑块参照中的属性\n\n编辑块中每个属性的值、文字选项和特性。"),
     kNoCommand},
    {"Multiple", QT_TRANSLATE_NOOP("PieceToolBar", "多个"), "multiple_editProperty.svg",
     QT_TRANSLATE_NOOP("PieceToolBar", "多个\n单独编辑或全局编辑块的可变属性。\n\n"
                                       "以下提示将根据属性标记、当前值或对象选择过滤要更改的属性。"),
     kNoCommand},
};

// Each code belongs to one button, so no variant table is needed for them.
constexpr int kInsertCode = 60;
constexpr int kCreateCode = 59;
const QSize kPanelSize(164, 112);
} // namespace

PieceToolBar::PieceToolBar(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_PieceToolBar) {
    ui->setupUi(this);
    const QString icons = PanelParts::iconFolder("Piece");

    // The empty tooltip makes toolButton set none; InitToolTips adds the long texts later. The
    // same goes for the next two buttons.
    m_insertBtn = PanelParts::toolButton(this, tr("插入"), icons + QStringLiteral("insert_large.svg"),
                                         QString(), 40, Qt::ToolButtonTextUnderIcon);
    m_createBtn = PanelParts::toolButton(this, tr("创建"), icons + QStringLiteral("create.svg"), QString(),
                                         20, Qt::ToolButtonTextBesideIcon);
    m_editBtn = PanelParts::toolButton(this, tr("编辑"), icons + QStringLiteral("edit.svg"), QString(), 20,
                                       Qt::ToolButtonTextBesideIcon);
    m_editBtn->hide();
    connect(m_insertBtn, &QToolButton::clicked, this, &PieceToolBar::insertBtnTrigger);
    connect(m_createBtn, &QToolButton::clicked, this, &PieceToolBar::CreateBtnTrigger);
    connect(m_editBtn, &QToolButton::clicked, this, &PieceToolBar::EditBtnTirgger);

    // Starts on the first variant's key and icon, so the button agrees with entry 0 of the table
    // that fills its menu.
    m_editPropertyBtn = new HorizontalMenuButton(tr("编辑属性."), QStringLiteral("Single"),
                                                 icons + QStringLiteral("Edit properties.svg"), this);
    m_editPropertyBtn->setToolTip(QCoreApplication::translate(kContext, kEditPropertyVariants[0].toolTip));
    m_editPropertyBtn->SetShowText(false);
    addVariants(m_editPropertyBtn, kContext, icons, kEditPropertyVariants);
    connect(m_editPropertyBtn, &HorizontalMenuButton::Btnclicked, this, &PieceToolBar::EditPropertyBtnTigger);
    m_editPropertyBtn->hide();

    m_captionBtn = new QToolButton(this);
    m_captionBtn->setText(tr("块"));

    // Takes no getter, as the page issues no commands. Without the explicit hide it would appear
    // together with the panel, on top of the buttons, since it is a direct child here and not
    // placed in a menu.
    m_page = new PieceToolForm(this);
    m_page->hide();

    // Insert spans x 14 to 54 and create 70 to 162, within the panel's 164. Create takes the full
    // height from y 12 to 74 and so overlaps the places of the two hidden edit buttons at y 38 and
    // 64, which matters if either is ever shown.
    m_insertBtn->setGeometry(14, 12, 40, 62);
    m_createBtn->setGeometry(70, 12, 92, 62);
    m_editBtn->setGeometry(70, 38, 52, 20);
    m_editPropertyBtn->move(70, 64);
    m_editPropertyBtn->SetButtonSize(100, 20, true);
    m_captionBtn->setGeometry(0, 89, 144, 20);
    setFixedSize(kPanelSize);

    // Only valid once the buttons above exist: the members have no initial value, and the method
    // uses four of them unchecked.
    InitToolTips();
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::AllWidgets));
}

PieceToolBar::~PieceToolBar() {
    // Frees just the form object, which has no parent; the buttons and the page are children of
    // the panel.
    delete ui;
}

// Sets texts only, so calling it again is harmless and replaces them with the same strings in the
// language then installed. The button texts are not refreshed.
void PieceToolBar::InitToolTips() {
    m_insertBtn->setToolTip(tr("插入块(INSERT)\n将块或图形插入到当前图形中\n\n"
                               "建议插入块库中的块。块库可以是存储相关块定义的图形文件，\n"
                               "也可以是包含相关图形文件的文件夹，每个文件均可作为块插入。\n"
                               "无论使用何种方法，块均可标准化且可供多个用户访问。"));
    m_createBtn->setToolTip(
        tr("创建(BLOCK)\n从选定对象创建块定义\n\n通过选择对象、指定插入点然后为其命名，可创建块定义。"));
    m_editBtn->setToolTip(
        tr("块编辑器\n在块编辑器中打开块定义\n\n块编辑器是一个独立的环境，用于为当前图形创建和更改"
           "块定义。\n还可以使用块编辑器向块中添加动态行为"));
    m_editPropertyBtn->setToolTip(QCoreApplication::translate(kContext, kEditPropertyVariants[0].toolTip));
}

// Only hands over a function; the code is sent when callCommand calls it with an executor.
void PieceToolBar::insertBtnTrigger() {
    callCommand(PanelParts::runCode(kInsertCode));
}

void PieceToolBar::CreateBtnTrigger() {
    callCommand(PanelParts::runCode(kCreateCode));
}

void PieceToolBar::EditBtnTirgger() {}

void PieceToolBar::EditPropertyBtnTigger() {
    // Neither variant has a command of its own.
    m_editPropertyBtn->CurrentActionName();
}

// Left empty so that the event stays accepted. The base handler would ignore it, and it would
// travel on to the parent widget; the same holds for release and move.
void PieceToolBar::mousePressEvent(QMouseEvent *) {}

void PieceToolBar::mouseReleaseEvent(QMouseEvent *) {}

void PieceToolBar::mouseMoveEvent(QMouseEvent *) {}

// Needed because a QWidget subclass does not paint its style sheet background unaided.
void PieceToolBar::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
