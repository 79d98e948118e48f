/*
 * Stacks an execute button above a text button that opens the variant menu. Picking a variant
 * reaches SetCurrentAction, which swaps the execute button's icon and object name; a click on that
 * button is passed on as Btnclicked, and the receiver can read CurrentActionName to learn which
 * variant to run.
 */
#include "verticalmenubutton.h"

#include "splitbuttonstyle.h"
#include "styledbackground.h"
#include "ui_verticalmenubutton.h"

#include <QDebug>
#include <QMenu>
#include <QtGlobal>

VerticalMenuButton::VerticalMenuButton(const QString &text, const QString &key, const QString &iconPath,
                                       QWidget *parent)
    : QWidget(parent), ui(new Ui_VerticalMenuButton) {
    // Creates the child buttons, so it has to run before anything below touches them.
    ui->setupUi(this);

    m_menu = new QMenu(QStringLiteral("VMenu"), this);
    m_menu->setObjectName(QStringLiteral("VMenu"));
    ui->VMenuBtn->setMenu(m_menu);
    // InstantPopup opens the menu on a plain press, with no delay.
    ui->VMenuBtn->setPopupMode(QToolButton::InstantPopup);
    m_menu->setToolTipsVisible(true);
    m_menu->setToolTipDuration(SplitButtonStyle::kMenuToolTipMs);

    ui->VMenuBtn->setStyleSheet(SplitButtonStyle::menuButton());
    ui->ExcuteBtn->setStyleSheet(SplitButtonStyle::executeButton());
    m_menu->setStyleSheet(SplitButtonStyle::menu(QStringLiteral("#595959")));

    connect(ui->ExcuteBtn, &QToolButton::clicked, this, &VerticalMenuButton::Btnclicked);
    // The first current key; it holds until a variant is picked. Renaming the button later does
    // not upset its style, since the sheets select by QToolButton and not by object name.
    ui->ExcuteBtn->setObjectName(key);
    ui->ExcuteBtn->setIcon(QIcon(iconPath));
    ui->VMenuBtn->setText(text);
}

VerticalMenuButton::~VerticalMenuButton() {
    // Frees just the struct of pointers; the child widgets are deleted by their QWidget parent.
    delete ui;
}

void VerticalMenuButton::SetButtonSize(int width, int height, bool layout) {
    setFixedSize(width, height);
    if (!layout)
        return;
    // Integer division: a height of 75 gives two halves of 37 and leaves one pixel row free at the
    // bottom.
    const int half = height / 2;
    ui->ExcuteBtn->setGeometry(0, 0, width, half);
    ui->VMenuBtn->setGeometry(0, half, width, half);
    // The icon is a square that fits the upper half: width 60 and half 37 give 37 by 37.
    const int side = qMin(width, half);
    ui->ExcuteBtn->setIconSize(QSize(side, side));
}

void VerticalMenuButton::AddMenuAction(const QString &, const QString &iconPath, QAction *action) {
    action->setIcon(QIcon(iconPath));
    // QMenu::addAction does not take ownership, so the action's creator remains responsible for
    // it.
    m_menu->addAction(action);
}

void VerticalMenuButton::AddSeparator() {
    m_menu->addSeparator();
}

void VerticalMenuButton::SetCurrentAction(const QString &text, const QString &key, const QString &iconPath) {
    ui->ExcuteBtn->setIcon(QIcon(iconPath));
    ui->ExcuteBtn->setObjectName(key);
    if (!text.isEmpty())
        ui->ExcuteBtn->setText(text);
}

QString VerticalMenuButton::CurrentActionName() const {
    const QString key = ui->ExcuteBtn->objectName();
    qDebug() << key;
    return key;
}

void VerticalMenuButton::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
