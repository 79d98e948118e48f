/*
 * Sets up the question box from its form, styles the buttons in code and turns each button press
 * into a dialog result. The constructor records the form's heights and button positions before any
 * message is set, and each new message is fitted against those records. Callers set the texts and
 * hide buttons first and then run the dialog; the button slots end it.
 */
#include "fusionmessagebox.h"

#include "ui_fusionmessagebox.h"

namespace {
const char *const kBlueButton =
    "QPushButton{border: none;outline: none;background: transparent;color: #ffffff;"
    "background-color: #178FFF;border-radius: 4px;border: 1px solid #178FFF;}"
    "QPushButton:hover{color:rgb(255,255,255);}";
const char *const kWhiteButton =
    "QPushButton{border: none;outline: none;background: transparent;color: #333333;"
    "background-color: #FFFFFF;border-radius: 4px;border: 1px solid #CCCCCC;}"
    "QPushButton:hover{color:#333333;}";
// Our own close cross, so the button is visible on the dark box.
const char *const kCloseButton =
    "QPushButton{border: none;outline: none;background: transparent;min-width:40px;max-width:40px;"
    "min-height:32px;max-height:32px;image: url(:/ZuRuz_resources/resources/vedUduSvg/close.svg);}"
    "QPushButton:hover{background-color: rgb(190, 0, 0);}";

// Never shows a button again, which is why setNoSaveButtonText calls show() itself.
void setTextOrHide(QPushButton *button, const QString &text) {
    if (text.isEmpty())
        button->hide();
    else
        button->setText(text);
}
} // namespace

FusionMessageBox::FusionMessageBox(QWidget *parent) : QDialog(parent), ui(new Ui_FusionMessageBox) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ui->pushButtonClose->setStyleSheet(QLatin1String(kCloseButton));
    ui->pushButtonYes->setStyleSheet(QLatin1String(kBlueButton));
    ui->pushButtonNoSave->setStyleSheet(QLatin1String(kBlueButton));
    ui->pushButtonNo->setStyleSheet(QLatin1String(kWhiteButton));
    ui->pushButtonNoSave->hide();
    isYesHidden = false;
    // Taken while the form still has its designed size. Measuring later would include the growth
    // of an earlier message.
    m_textHeight = ui->layoutWidget->height();
    m_boxHeight = height();
    for (QWidget *button : {ui->pushButtonYes, ui->pushButtonNoSave, ui->pushButtonNo})
        m_buttonsTop << qMakePair(button, button->y());
}

FusionMessageBox::~FusionMessageBox() {
    delete ui;
}

void FusionMessageBox::setTitleAndContent(QString title, QString content) {
    ui->label->setText(title);
    ui->label_2->setText(content);
    // Comes after both texts are set, because the fit measures the labels as they are now.
    fitToMessage();
}

void FusionMessageBox::fitToMessage() {
    // The form places its parts by hand: the text area, and below it the buttons and the box's
    // bottom, move down by what the wrapped message needs beyond the form's height.
    QLayout *text = ui->layoutWidget->layout();
    const int textWidth = ui->layoutWidget->width();
    const int needed = text->hasHeightForWidth() ? text->heightForWidth(textWidth) : text->sizeHint().height();
    // If the text area is 60 high and the message needs 100, everything below moves down by 40. A
    // shorter message later gives 0, and the box returns to its designed height.
    const int grow = qMax(0, needed - m_textHeight);
    ui->layoutWidget->resize(textWidth, m_textHeight + grow);
    // Counts from the recorded top, not the button's present one, so repeated calls do not add up.
    for (const auto &[button, top] : qAsConst(m_buttonsTop))
        button->move(button->x(), top + grow);
    resize(width(), m_boxHeight + grow);
}

void FusionMessageBox::setYesButtonText(QString text) {
    setTextOrHide(ui->pushButtonYes, text);
}

void FusionMessageBox::setNoButtonText(QString text) {
    setTextOrHide(ui->pushButtonNo, text);
}

void FusionMessageBox::setNoSaveButtonText(QString text) {
    setTextOrHide(ui->pushButtonNoSave, text);
    if (!text.isEmpty())
        ui->pushButtonNoSave->show();
}

void FusionMessageBox::hideYesButton() {
    // Only this method sets the flag. Hiding the button through an empty text leaves it false, and
    // "NoSave" then still gives 2.
    isYesHidden = true;
    ui->pushButtonYes->hide();
}

// The form's setup connects this slot and the three below by their names, so renaming a slot or
// its button breaks the link without a compile error.
void FusionMessageBox::on_pushButtonYes_clicked() {
    accept();
}

void FusionMessageBox::on_pushButtonNo_clicked() {
    reject();
}

void FusionMessageBox::on_pushButtonNoSave_clicked() {
    if (isYesHidden)
        accept();
    else
        done(NoSaveResult);
}

void FusionMessageBox::on_pushButtonClose_clicked() {
    reject();
}
