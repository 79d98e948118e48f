/*
 * Builds the notice by hand and runs it through three timers in turn: rise, rest and close. The
 * constructor lays out the parts, connects the timers and then starts the rise through showPopup.
 * Each phase stops its own timer before starting the next, and the close button can end the
 * sequence in any phase. The current height on screen lives in currentY, which the rise counts
 * down to the resting place.
 */
#include "custommessage.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kBottomGap = 60; // the resting place stays this far above the reference's bottom
} // namespace

CustomMessage::CustomMessage(QWidget *parent) : QWidget(parent) {
    // Fixed before showPopup runs, which reads width() and height() to compute the resting place.
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::WindowMinMaxButtonsHint | Qt::FramelessWindowHint);

    // The parts are created without a parent; the layouts below hand each to the widget it lies
    // in, and so finally to the notice, which deletes them with itself.
    frameWidget = new QWidget;
    frameWidget->setStyleSheet(QStringLiteral("background-color: #303030;"));
    frameWidget->setWindowOpacity(0.5);
    titleBarWidget = new QWidget;
    titleBarWidget->setMaximumHeight(25);
    contentWidget = new QWidget;
    contentWidget->setStyleSheet(QStringLiteral("background-color: #4F4F5F;"));
    contentWidget->setWindowOpacity(0.6);
    iconButton = new QPushButton;
    iconButton->setObjectName(QStringLiteral("iconButton"));
    iconButton->setFlat(true);
    iconButton->setStyleSheet(QStringLiteral("QPushButton{border-style:none;}"));
    closeButton = new QPushButton(tr("关闭"));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFlat(true);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton{border-style:none;}QPushButton:hover{color: #16EFCC}"));
    titleLabel = new QLabel;
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    messageLabel = new QLabel;
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setAlignment(Qt::AlignCenter);

    auto *titleRow = new QHBoxLayout(titleBarWidget);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(iconButton);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(closeButton);
    auto *contentRow = new QHBoxLayout(contentWidget);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->addWidget(messageLabel);
    auto *frameColumn = new QVBoxLayout(frameWidget);
    frameColumn->setContentsMargins(5, 5, 5, 5);
    frameColumn->addWidget(titleBarWidget);
    frameColumn->addWidget(contentWidget);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 10, 10);
    outer->addWidget(frameWidget);

    // Must come before showPopup, which starts the first timer.
    initTimers();
    setMessage(QStringLiteral("dasdasdadsa"));
    showPopup(parent);
}

void CustomMessage::initTimers() {
    // These connections go by name and are checked only at run time: a renamed slot still compiles
    // but is no longer called.
    connect(&m_moveTimer, SIGNAL(timeout()), this, SLOT(onMove()));
    connect(&m_stayTimer, SIGNAL(timeout()), this, SLOT(onStay()));
    connect(&m_closeTimer, SIGNAL(timeout()), this, SLOT(onClose()));
    connect(closeButton, SIGNAL(clicked()), this, SLOT(onClickClose()));
}

void CustomMessage::setIconAndText(QString text, QIcon icon) {
    iconButton->setIcon(icon);
    titleLabel->setText(text);
}

void CustomMessage::setMessage(QString text) {
    messageLabel->setText(text);
}

void CustomMessage::showPopup(QWidget *parent) {
    // Only the reference's size counts: a child lies in its parent's coordinates.
    const QRect reference = parent ? parent->frameGeometry() : QApplication::desktop()->availableGeometry(-1);
    // In a parent 1000 x 800 the resting place is (700, 540) and the rise starts at y = 800, so it
    // takes 260 steps of 5 ms, about 1.3 seconds.
    currentY = parent ? parent->frameGeometry().height() : QApplication::desktop()->height();
    m_targetPos = QPoint(reference.width() - width(), reference.height() - height() - kBottomGap);
    // Start below the bottom edge, so the notice rises into view rather than jumping down first.
    move(m_targetPos.x(), currentY);
    m_moveTimer.start(kRiseStepMs);
}

void CustomMessage::onMove() {
    --currentY;
    move(m_targetPos.x(), currentY);
    if (m_targetPos.y() >= currentY) {
        // The timer repeats until stopped; left running, it would push the notice on upwards and
        // restart the rest period at each step.
        m_moveTimer.stop();
        m_stayTimer.start(kStayMs);
    }
}

void CustomMessage::onStay() {
    m_stayTimer.stop();
    m_closeTimer.start(kCloseDelayMs);
}

// Stops all three timers because the close button can call this during the rise or the rest, when
// a later phase would otherwise still follow.
void CustomMessage::onClose() {
    m_moveTimer.stop();
    m_stayTimer.stop();
    m_closeTimer.stop();
    close();
}

void CustomMessage::onClickClose() {
    onClose();
}
