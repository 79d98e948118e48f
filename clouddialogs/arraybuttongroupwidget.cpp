/*
 * Shows texts as checkable buttons on a content widget inside a scroll area and reports the text
 * of a clicked one. Placement runs on a cursor, rowOffset across and nextRowTop down, that the
 * adding methods and RelayoutButtons share, so SetLayoutParams has to come before the first
 * button. AddButton lays out all buttons again, while AddButtons goes on from where the cursor
 * stands. The button group and the list hold the same buttons and are changed together.
 */
#include "arraybuttongroupwidget.h"

#include "ui_arraybuttongroupwidget.h"

#include <QButtonGroup>
#include <QDebug>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *const kButtonStyle =
    "QToolButton{background:#e1e1e1;border:1px solid #b6b6b6;}"
    "QToolButton:hover{background:#FF147FFA;border:1px solid #b6b6b6;color:#ffffff}"
    "QToolButton:checked{background:#FF147FFA;border:1px solid #b6b6b6;color:#ffffff}"
    "QToolButton:pressed{background:#FF147FFA;border:1px solid #b6b6b6;color:#ffffff}";

QString scrollBarStyle() {
    static const char *const rules[] = {
        "QScrollArea{border:0px solid;border-right-width: 1px;border-right-color: #dcdbdc;background-color: "
        "#ffffff;}",
        "QScrollBar:vertical{border: none;background-color: #red;width: 10px;margin: 0px 0 0px 0;}",
        "QScrollBar::handle:vertical {width:16px;background:#232329;min-height:20;}",
        "QScrollBar:vertical {border: none;background: #e1e1e1;width: 10px;margin: 0px 0 0px 0;}",
        "QScrollBar::handle:vertical {background: #cccccc;min-height: 20px;border-radius: 5px;border: none;}",
        "QScrollBar::add-line:vertical {border: 0px solid grey;background: #32CC99;height: "
        "0px;subcontrol-position: bottom;subcontrol-origin: margin;}",
        "QScrollBar::sub-line:vertical {border: 0px solid grey;background: #32CC99;height: "
        "0px;subcontrol-position: top;subcontrol-origin: margin;}",
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {background: none;width: 0px;height: "
        "0px;}",
    };
    QString style;
    const int count = int(sizeof rules / sizeof *rules);
    // A run of blanks ends each rule, 37 between two rules and 41 after the last; style sheets
    // ignore them.
    for (int i = 0; i < count; ++i)
        style += QString::fromLatin1(rules[i]) + QString(i + 1 < count ? 37 : 41, QLatin1Char(' '));
    return style;
}
} // namespace

ArrayButtonGroupWidget::ArrayButtonGroupWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui_ArrayButtonGroupWidget) {
    ui->setupUi(this);
    content = new QWidget(this);
    buttonGroup = new QButtonGroup(content);
    connect(buttonGroup, SIGNAL(buttonClicked(QAbstractButton *)), this,
            SLOT(buttonJudge(QAbstractButton *)));
    // Deleting this widget leaves the scroll area alive, as the parent owns it; setWidget below
    // hands it the content widget too, and with that the buttons and their group.
    scrollArea = new QScrollArea(parent);
    scrollArea->setGeometry(32, 50, 514, 188);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setStyleSheet(QStringLiteral("background:transparent"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    content->setMinimumSize(514, 188);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(3);
    scrollArea->setWidget(content);
    scrollArea->verticalScrollBar()->setStyleSheet(scrollBarStyle());
}

ArrayButtonGroupWidget::~ArrayButtonGroupWidget() {
    delete ui;
}

void ArrayButtonGroupWidget::SetLayoutParams(int left, int top, int columns, int rowSpacing,
                                             int columnSpacing, int buttonWidth, int buttonHeight) {
    this->left = left;
    nextRowTop = top;
    this->columns = columns;
    this->rowSpacing = rowSpacing;
    this->columnSpacing = columnSpacing;
    this->buttonWidth = buttonWidth;
    this->buttonHeight = buttonHeight;
}

void ArrayButtonGroupWidget::SetAreaGeometry(int x, int y, int width, int height) {
    scrollArea->setGeometry(x, y, width, height);
    content->setMinimumSize(514, 388);
}

QAbstractButton *ArrayButtonGroupWidget::newButton(const QString &text) {
    auto *button = new QToolButton(content);
    button->setText(text);
    button->setCheckable(true);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    return button;
}

void ArrayButtonGroupWidget::AddButton(QString text) {
    const int count = buttons.size();
    // A full row, or an empty list, starts a new row: with 3 columns the buttons 0, 3 and 6 do.
    if (count % columnCount() == 0) {
        rowOffset = 0;
        nextRowTop += rowSpacing + buttonHeight;
    }
    QAbstractButton *button = newButton(text);
    buttonGroup->addButton(button, count + 1);
    buttons.append(button);
    rowOffset += columnSpacing + buttonWidth;
    // A provisional size only: RelayoutButtons sets the geometry of every button, this one too,
    // from the layout values.
    button->setGeometry(0, 0, 72, 24);
    RelayoutButtons();
    button->show();
}

void ArrayButtonGroupWidget::AddButtons(QStringList texts) {
    for (int i = 0; i < texts.size(); ++i) {
        if (i % columnCount() == 0) {
            rowOffset = 0;
            nextRowTop += rowSpacing + buttonHeight;
        }
        QAbstractButton *button = newButton(texts.at(i));
        // The cursor already stands one row further down, so the row's own top is one step back.
        // With top 20, spacing 10 and height 24 the first row moves it to 54 and is placed at 20,
        // the next at 54.
        button->setGeometry(left + rowOffset, nextRowTop - rowSpacing - buttonHeight, buttonWidth,
                            buttonHeight);
        buttonGroup->addButton(button, i + 1);
        buttons.append(button);
        rowOffset += columnSpacing + buttonWidth;
        button->show();
    }
}

// Works through a copy of the group's list, since removing changes the group itself, and takes
// each button out of both holders before deleting it. The cursor keeps its value, so
// SetLayoutParams must be called before AddButtons if the rows are to begin at the top again.
void ArrayButtonGroupWidget::ClearButtons() {
    const QList<QAbstractButton *> grouped = buttonGroup->buttons();
    for (int i = grouped.size() - 1; i >= 0; --i) {
        QAbstractButton *button = grouped.at(i);
        buttonGroup->removeButton(button);
        buttons.removeOne(button);
        delete button;
    }
    show();
}

void ArrayButtonGroupWidget::RelayoutButtons() {
    // Rows start at 20 here, whatever top SetLayoutParams was given; row r lies at 20 + r *
    // (rowSpacing + buttonHeight).
    nextRowTop = 20;
    for (int i = 0; i < buttons.size(); ++i) {
        if (i % columnCount() == 0) {
            rowOffset = 0;
            nextRowTop += rowSpacing + buttonHeight;
        }
        buttons.at(i)->setGeometry(left + rowOffset, nextRowTop - rowSpacing - buttonHeight, buttonWidth,
                                   buttonHeight);
        rowOffset += columnSpacing + buttonWidth;
    }
}

int ArrayButtonGroupWidget::ButtonCount() const {
    return buttons.size();
}

void ArrayButtonGroupWidget::buttonJudge(QAbstractButton *button) {
    qDebug().noquote() << "button " + button->text();
    emit buttonSelectedChangedSig(button->text());
}

void ArrayButtonGroupWidget::paintEvent(QPaintEvent *) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A subclass of QWidget shows style sheet backgrounds and borders only when its paint event
    // draws PE_Widget itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
