/*
 * Builds a column of four buttons from one table, whose order decides both the row a button gets
 * and, by index, the slot it is connected to. The first two rows pass a fixed command code to
 * callCommand, while the other two stay hidden. The page lays its rows out once, in the
 * constructor, and does not rearrange them when it is resized later.
 */
#include "notestoolform.h"

#include "panelparts.h"
#include "styledbackground.h"
#include "ui_notestoolform.h"

#include <QCoreApplication>
#include <QToolButton>

namespace {
const char kContext[] = "NotesToolForm";

// One row of the page. The text and tooltip are source strings that are translated only when the
// button is built, and the icon is a file name inside the icon folder.
struct StyleButton {
    const char *text;
    const char *icon;
    const char *toolTip;
    bool shown;
};

// The shown rows come first, so the hidden ones leave no gap. Moving a row also means changing the
// indexed connections in the constructor.
const StyleButton kButtons[] = {
    {QT_TRANSLATE_NOOP("NotesToolForm", "文字样式"), "Text style.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolForm",
         "文字样式（STYLE）\n创建、修改或指定文字样式\n\n可以指定当前文字样式以确定所有新文字的外观。文字样"
         "式包括字体，字号，倾斜角度，方向和其他文字特征。 "),
     true},
    {QT_TRANSLATE_NOOP("NotesToolForm", "标注样式"), "Dimension style.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolForm",
         "标注样式(DIMSTYLE)\n创建和修改标注样式\n\n标注样式是标注设置的命名合集，用于控制标注的外观。\n用户"
         "可以创建标注样式，以快速指定标注的格式，并确保标注符合标准。"),
     true},
    {QT_TRANSLATE_NOOP("NotesToolForm", "多重引线样式"), "Multileader style.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolForm",
         "多重引线样式\n创建和修改多重引线样式\n\n多重引线样式可以控制多重引线外观。这些样式可以指定基线、引"
         "线、剪头和内容的格式。"),
     false},
    {QT_TRANSLATE_NOOP("NotesToolForm", "表格样式"), "Table style.svg",
     QT_TRANSLATE_NOOP(
         "NotesToolForm",
         "表格样式(TABLESTYLE)创建、修改或指定表格样式。\n可以指定当前表格样式以确定所有新表格的外观。表格样"
         "式包括背景颜色，页边距，边界，文字和其他表格特征的设置。"),
     false},
};

constexpr int kTextStyleCode = 42;
constexpr int kDimensionStyleCode = 43;
// Rows are 20 high, which leaves 4 pixels between them. Row 0 starts at y 2 and row 1 at 26,
// ending at 46, which fits the height of 48 the panel gives the page.
constexpr int kRowPitch = 24;
} // namespace

NotesToolForm::NotesToolForm(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseWidget(parent, getter), ui(new Ui_NotesToolForm) {
    ui->setupUi(this);
    const QString icons = PanelParts::iconFolder("Notes");

    // Needed only while connecting and placing the buttons; the page owns them as their parent.
    QList<QToolButton *> buttons;
    for (const StyleButton &spec : kButtons) {
        QToolButton *button = PanelParts::toolButton(
            this, QCoreApplication::translate(kContext, spec.text), icons + QString::fromUtf8(spec.icon),
            QCoreApplication::translate(kContext, spec.toolTip), 20, Qt::ToolButtonTextBesideIcon);
        if (!spec.shown)
            button->hide();
        buttons << button;
    }
    setStyleSheet(PanelParts::styleSheet(PanelParts::FontOn::AllWidgets));

    // The indices are positions in kButtons. Pointer-to-member connections work with ordinary
    // private methods, so these handlers need not be declared as slots.
    connect(buttons[0], &QToolButton::clicked, this, &NotesToolForm::textStyleClicked);
    connect(buttons[1], &QToolButton::clicked, this, &NotesToolForm::dimensionStyleClicked);
    connect(buttons[2], &QToolButton::clicked, this, &NotesToolForm::noCommandClicked);
    connect(buttons[3], &QToolButton::clicked, this, &NotesToolForm::noCommandClicked);

    // As wide as the page is now (its designed width), before the panel narrows it.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(4, 2 + kRowPitch * i, width(), 20);
}

NotesToolForm::~NotesToolForm() {
    delete ui;
}

// The code is fixed, so unlike the panel's split buttons no key is looked up.
void NotesToolForm::textStyleClicked() {
    callCommand(PanelParts::runCode(kTextStyleCode));
}

void NotesToolForm::dimensionStyleClicked() {
    callCommand(PanelParts::runCode(kDimensionStyleCode));
}

void NotesToolForm::noCommandClicked() {}

void NotesToolForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
