/*
 * Joins two tool buttons and a menu into one split button whose whole selection state sits in the
 * execute button. The constructor stores the first key as that button's object name,
 * SetCurrentAction replaces it along with the icon, and CurrentActionName reads it back when the
 * owner handles Btnclicked. Picking and running stay separate: changing the current action emits
 * nothing.
 */
#include "horizontalmenubutton.h"

#include "splitbuttonstyle.h"
#include "styledbackground.h"
#include "ui_horizontalmenubutton.h"

#include <QDebug>
#include <QMenu>
#include <QtGlobal>

namespace {
// The arrow button's width along the right edge, and the size of its arrow.
constexpr int kArrowWidth = 8;
constexpr int kArrowIconSide = 5;
const char kArrowIcon[] = ":/ZuRuz_resources/resources/vedUduSvg/arrow-down.svg";
} // namespace

HorizontalMenuButton::HorizontalMenuButton(const QString &text, const QString &key, const QString &iconPath,
                                           QWidget *parent)
    : QWidget(parent), ui(new Ui_HorizontalMenuButton) {
    ui->setupUi(this);

    m_menu = new QMenu(QStringLiteral("hMenu"), this);
    m_menu->setObjectName(QStringLiteral("hMenu"));
    // setMenu doesn't take ownership; the menu is freed because it was created as a child of this
    // widget.
    ui->HmenuBtn->setMenu(m_menu);
    ui->HmenuBtn->setPopupMode(QToolButton::InstantPopup);

    ui->HmenuBtn->setStyleSheet(SplitButtonStyle::menuButton());
    ui->ExcuteBtn->setStyleSheet(SplitButtonStyle::executeButton());
    m_menu->setStyleSheet(SplitButtonStyle::menu(QStringLiteral("transparent")));

    connect(ui->ExcuteBtn, &QToolButton::clicked, this, &HorizontalMenuButton::Btnclicked);
    // Must follow setupUi, which gives the button its form name. From here on the name is data, so
    // don't look the button up or style it by object name.
    ui->ExcuteBtn->setObjectName(key);
    if (!iconPath.isEmpty())
        ui->ExcuteBtn->setIcon(QIcon(iconPath));
    // The style is chosen only here. A button built without text keeps its form's style, even when
    // a later pick sets a text.
    if (!text.isEmpty()) {
        ui->ExcuteBtn->setText(text);
        ui->ExcuteBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // QMenu doesn't show its actions' tool tips by default.
    m_menu->setToolTipsVisible(true);
    m_menu->setToolTipDuration(SplitButtonStyle::kMenuToolTipMs);
}

HorizontalMenuButton::~HorizontalMenuButton() {
    delete ui;
}

// Without layout only the outer size changes, and both inner buttons keep their geometry. With 48
// x 20 the execute button gets 40 x 20, the arrow starts at x = 40, and the icon side is min(40,
// 20) = 20.
void HorizontalMenuButton::SetButtonSize(int width, int height, bool layout) {
    setFixedSize(width, height);
    if (!layout)
        return;
    // Panels pass at least 28; a narrower widget still gets no negative geometry.
    const int executeWidth = qMax(0, width - kArrowWidth);
    ui->ExcuteBtn->setGeometry(0, 0, executeWidth, height);
    ui->HmenuBtn->setGeometry(executeWidth, 0, kArrowWidth, height);
    ui->HmenuBtn->setIcon(QIcon(QString::fromLatin1(kArrowIcon)));
    ui->HmenuBtn->setIconSize(QSize(kArrowIconSide, kArrowIconSide));
    const int side = qMin(executeWidth, height);
    ui->ExcuteBtn->setIconSize(QSize(side, side));
}

// The menu doesn't own the action, so its creator must keep it alive; a deleted action drops out
// of the menu. The icon is set on the action itself and shows wherever else the action is used.
void HorizontalMenuButton::AddMenuAction(const QString &, const QString &iconPath, QAction *action) {
    action->setIcon(QIcon(iconPath));
    m_menu->addAction(action);
}

void HorizontalMenuButton::AddSeparator() {
    m_menu->addSeparator();
}

// Takes effect at the next SetCurrentAction; the text now on the button stays.
void HorizontalMenuButton::SetShowText(bool show) {
    m_showText = show;
}

// Unlike in the constructor, an empty icon path isn't skipped here and clears the icon.
void HorizontalMenuButton::SetCurrentAction(const QString &text, const QString &key,
                                            const QString &iconPath) {
    ui->ExcuteBtn->setObjectName(key);
    ui->ExcuteBtn->setIcon(QIcon(iconPath));
    if (m_showText)
        ui->ExcuteBtn->setText(text);
}

void HorizontalMenuButton::SetCurrentActionWithTip(const QString &text, const QString &key,
                                                   const QString &iconPath, const QString &toolTip) {
    SetCurrentAction(text, key, iconPath);
    ui->ExcuteBtn->setToolTip(toolTip);
}

QString HorizontalMenuButton::CurrentActionName() const {
    const QString key = ui->ExcuteBtn->objectName();
    qDebug() << key;
    return key;
}

void HorizontalMenuButton::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
