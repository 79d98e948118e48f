#include "commandform.h"

#include "ui_commandform.h"

#include <QDebug>
#include <QFontMetrics>
#include <QMouseEvent>

namespace {
// Presses this close to the top edge show the vertical-resize cursor.
constexpr int kResizeBand = 5;
// A drag grows the panel up to this height and shrinks it down to the next one.
constexpr int kGrowLimit = 300;
constexpr int kShrinkLimit = 118;
} // namespace

CommandForm::CommandForm(QWidget *parent) : QWidget(parent), ui(new Ui_CommandForm) {
    ui->setupUi(this);
    ui->label_command->installEventFilter(this);
    m_rememberedHeight = height();
}

CommandForm::~CommandForm() {
    delete ui;
}

void CommandForm::UpdateCommandText(QString qsCommand1, QString qscommand2, QString qscommand3) {
    ui->plainTextEdit_command->clear();
    ui->plainTextEdit_command->appendPlainText(qscommand2);
    ui->label_command->setText(qscommand3);
    ui->label_command->setFixedWidth(promptWidth(qscommand3));
    ui->LE_command->setText(qsCommand1);
}

void CommandForm::on_LE_command_returnPressed() {
    emit SendCommandCadSig(ui->LE_command->text());
    ui->LE_command->clear();
}

void CommandForm::on_LE_command_textChanged(const QString &text) {
    if (!text.isEmpty())
        emit sendCommandStepSig(text);
}

void CommandForm::AppendCommandText(QString text) {
    ui->LE_command->setText(ui->LE_command->text() + text);
}

void CommandForm::SendCommandText() {
    on_LE_command_returnPressed();
}

QString CommandForm::commandText() const {
    return ui->LE_command->text();
}

void CommandForm::BackspaceCommandText() {
    const QString text = ui->LE_command->text();
    if (text.isEmpty())
        return;
    // A character outside the basic plane is two code units: it goes whole.
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
    ui->LE_command->setText(text.left(text.size() - (pair ? 2 : 1)));
}

void CommandForm::ClearCommandText() {
    ui->LE_command->clear();
}

bool CommandForm::eventFilter(QObject *watched, QEvent *event) {
    // A click on the prompt puts the text cursor into the command line.
    if (watched == ui->label_command && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ui->LE_command->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CommandForm::mousePressEvent(QMouseEvent *event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        m_rememberedHeight = height();
        m_dragging = true;
        m_pressPos = event->pos();
        m_pressGlobalPos = event->globalPos();
        if (m_pressPos.y() < kResizeBand) {
            qDebug() << " SizeVerCursor mousemoveEvent ";
            setCursor(Qt::SizeVerCursor);
        }
    }
    QWidget::mousePressEvent(event);
}

void CommandForm::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging)
        return;
    // Each move adds a tenth of the whole distance from the press point, so a drag held far
    // from its start changes the height faster and faster.
    const int d = m_pressGlobalPos.y() - event->globalPos().y();
    m_rememberedHeight += d / 10;
    const bool grows = d > 0 && m_rememberedHeight < kGrowLimit;
    const bool shrinks = d <= 0 && m_rememberedHeight > kShrinkLimit;
    // A drag that went down first can carry the remembered height below anything usable; a
    // panel of no height could never be dragged back, so such heights are not asked for.
    if ((grows || shrinks) && m_rememberedHeight >= minimumUsableHeight())
        emit CommandHeightChangedSig(m_rememberedHeight);
}

void CommandForm::mouseReleaseEvent(QMouseEvent *event) {
    m_rememberedHeight = height();
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

int CommandForm::promptWidth(const QString &prompt) const {
    // Measured in the font the label draws with (its style sheet sets one of its own, applied
    // when it is polished), plus its margins and one narrow character, so no prompt is cut.
    QLabel *label = ui->label_command;
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(prompt + QChar(0x0001)) + margins.left() + margins.right() +
           2 * label->margin();
}

int CommandForm::minimumUsableHeight() const {
    return ui->verticalLayout->contentsMargins().top() + ui->groupBox->maximumHeight();
}
