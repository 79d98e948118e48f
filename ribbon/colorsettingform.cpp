/*
 * Turns clicks in the colour drop-down into one signal, sendSelectedColor. The swatches with an
 * index go through emitIndexColor, and the two rows have handlers of their own. A colour accepted
 * in the dialog passes through slot_GetColor, which also paints it on the recent-colour button.
 * The form touches no drawing object itself; the receiver of the signal does that.
 */
#include "colorsettingform.h"

#include "iconchangedbutton.h"
#include "styledbackground.h"
#include "ui_colorsettingform.h"

#include <QColorDialog>

namespace {
// The engine's colour indexes of the choices.
constexpr int kByBlock = 0;
constexpr int kRed = 1;
constexpr int kYellow = 2;
constexpr int kGreen = 3;
constexpr int kCyan = 4;
constexpr int kBlue = 5;
// Sent by the button named pink.
constexpr int kMagenta = 6;
constexpr int kWhite = 7;
constexpr int kByLayer = 256;
// The index value that goes with a free colour.
constexpr int kFreeColor = 10;

constexpr int kRowHeight = 28;
constexpr int kLayerRowTop = 4;
constexpr int kBlockRowTop = 30;
// The menu around the form is given the same size in AttributeToolBar::build.
const QSize kFormSize(184, 202);

const char kFormStyle[] =
    "QWidget{background:#595959;color:#FFFFFF;border:none;border-radius:2px;font:\"微软雅黑\";font-size:12px;"
    "}"
    "QToolButton{background-color:transparent;border:none;font:\"微软雅黑\";font-size:12px;}"
    "QToolButton:hover{background-color:#262626;border:none;font:\"微软雅黑\";font-size:12px;}"
    "QLabel:{background-color:#262626;font:\"微软雅黑\";font-size:12px;}"
    "QLabel:hover{background-color:#262626;font:\"微软雅黑\";font-size:12px;}";
} // namespace

ColorSettingForm::ColorSettingForm(QWidget *parent) : QWidget(parent), ui(new Ui_ColorSettingForm) {
    ui->setupUi(this);

    m_layerRow = new IconChangedButton(QStringLiteral("ByLayer"), QString(), this);
    // Takes the width that setupUi left; the later setFixedSize does not resize the rows.
    m_layerRow->setGeometry(0, kLayerRowTop, width(), kRowHeight);
    m_blockRow = new IconChangedButton(QStringLiteral("ByBlock"), QString(), this);
    m_blockRow->setGeometry(0, kBlockRowTop, width(), kRowHeight);
    connect(m_layerRow, &IconChangedButton::btnClicked, this, &ColorSettingForm::OnLayerButton);
    connect(m_blockRow, &IconChangedButton::btnClicked, this, &ColorSettingForm::OnBlockButton);

    setStyleSheet(QString::fromUtf8(kFormStyle));
    setFixedSize(kFormSize);
}

ColorSettingForm::~ColorSettingForm() {
    delete ui;
}

void ColorSettingForm::OnLayerButton() {
    // With the flag true the panel reads only the index, so the three components are fillers.
    emit sendSelectedColor(true, kByLayer, 255, 255, 255);
}

void ColorSettingForm::OnBlockButton() {
    emit sendSelectedColor(true, kByBlock, 0, 0, 0);
}

void ColorSettingForm::slot_GetColor(QColor col) {
    const int red = col.red();
    const int green = col.green();
    const int blue = col.blue();
    // An orange of 255, 128, 0 becomes "rgb(255,128,0)", a form that style sheets accept.
    m_recentColor = QStringLiteral("rgb(%1,%2,%3)").arg(red).arg(green).arg(blue);
    ui->toolButton_recentcolor->setStyleSheet(tr("background-color:%1").arg(m_recentColor));
    // With the flag false the panel uses the components and ignores the index.
    emit sendSelectedColor(false, kFreeColor, red, green, blue);
}

// Only an accepted colour reaches slot_GetColor; a cancelled dialog changes nothing.
void ColorSettingForm::on_toolButton_moreColor_clicked() {
    // Made on the first click, not with the form: the main window builds this form at start-up,
    // and a colour dialog costs more than the rest of it.
    if (!m_colorDialog) {
        // The form is the dialog's parent and frees it.
        m_colorDialog = new QColorDialog(this);
        m_colorDialog->setWindowTitle(tr("选择颜色 "));
        // Connected inside the branch so that it happens once; connecting on each click would
        // report one accepted colour several times.
        connect(m_colorDialog, &QColorDialog::colorSelected, this, &ColorSettingForm::slot_GetColor);
    }
    // Blocks until the dialog closes; slot_GetColor runs through the connection, so the return
    // value is not needed.
    m_colorDialog->exec();
}

void ColorSettingForm::on_toolButton_red_clicked() {
    emitIndexColor(kRed);
}
void ColorSettingForm::on_toolButton_yellow_clicked() {
    emitIndexColor(kYellow);
}
void ColorSettingForm::on_toolButton_recentcolor_clicked() {}
void ColorSettingForm::on_toolButton_green_clicked() {
    emitIndexColor(kGreen);
}
void ColorSettingForm::on_toolButton_cyan_clicked() {
    emitIndexColor(kCyan);
}
void ColorSettingForm::on_toolButton_blue_clicked() {
    emitIndexColor(kBlue);
}
void ColorSettingForm::on_toolButton_pink_clicked() {
    emitIndexColor(kMagenta);
}
void ColorSettingForm::on_toolButton_white_clicked() {
    emitIndexColor(kWhite);
}
void ColorSettingForm::on_toolButton_gray_clicked() {}
void ColorSettingForm::on_toolButton_lightgrey_clicked() {}

void ColorSettingForm::emitIndexColor(int index) {
    // The zeros are fillers, as in the row handlers.
    emit sendSelectedColor(true, index, 0, 0, 0);
}

void ColorSettingForm::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
