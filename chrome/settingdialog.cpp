/*
 * Fills a working copy of the settings from the stored file, lets the controls edit that copy, and
 * on Apply pushes it to the current drawing's control and then writes it back to the file. Moving
 * a slider or picking a colour changes only the copy and the dialog's own look. OK is Apply
 * followed by closing, and Cancel only closes.
 */
#include "settingdialog.h"

#include "backgroundcolorform.h"
#include "currentdrawwidget.h"
#include "displaysettings.h"
#include "drawwidget.h"
#include "styledbackground.h"
#include "ui_settingdialog.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QSettings>

using ZoDivoZLib::ZoDivoZ;

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 260;

// The stored size, or the default when the file holds none: the slider then shows the value
// that Apply will use.
int storedOr(const QSettings &file, const char *key, int fallback) {
    // Only a missing key takes the fallback; stored text that is no number converts to 0.
    const QVariant value = file.value(QLatin1String(key));
    return value.isValid() ? value.toInt() : fallback;
}
} // namespace

SettingDialog::SettingDialog(DrawWidgetGetter getter, QWidget *parent)
    : QDialog(parent), ui(new Ui_SettingDialog), m_getter(std::move(getter)) {
    // The slots named on_..._clicked and on_..._valueChanged are tied to the controls by name in
    // here, so renaming a control or a slot breaks the link without a compile error.
    ui->setupUi(this);
    setWindowTitle(tr("设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Typing a size would not change it: the slider sets it.
    ui->lineEdit_courseSize->setReadOnly(true);

    m_viewColorForm = new BackgroundColorForm(this, 0);
    m_layoutColorForm = new BackgroundColorForm(this, 1);
    m_viewColorForm->move(90, 130);
    m_layoutColorForm->move(90, 160);
    setFixedSize(kWidth, kHeight);

    const DisplaySettings stored = readDisplaySettings();
    // The two sizes are read from the file itself, where a missing key can be told from a stored
    // value; the flag and the colours come from the reader above.
    const QSettings file(displaySettingsPath(), QSettings::IniFormat);
    const SettingParam defaults;
    m_param.isLeftDown = stored.isLeftDown;
    m_param.cursorSize = storedOr(file, "CURSORSIZE/cursorsize", defaults.cursorSize);
    m_param.targetSize = storedOr(file, "TARGETSIZE/targetsize", defaults.targetSize);
    m_param.viewR = stored.viewR, m_param.viewG = stored.viewG, m_param.viewB = stored.viewB;
    m_param.layoutR = stored.layoutR, m_param.layoutG = stored.layoutG, m_param.layoutB = stored.layoutB;

    ui->radioButton_leftdown->setChecked(m_param.isLeftDown);
    ui->radioButton_paperCoordinates->setChecked(!m_param.isLeftDown);
    // The slots run also when a value equals the slider's start (no change signal then), and a
    // stored size outside the slider's range takes the value the slider shows.
    ui->horizontalSlider_tagget->setValue(m_param.targetSize);
    on_horizontalSlider_tagget_valueChanged(ui->horizontalSlider_tagget->value());
    ui->horizontalSlider_course->setValue(m_param.cursorSize);
    on_horizontalSlider_course_valueChanged(ui->horizontalSlider_course->value());

    connect(m_viewColorForm, &BackgroundColorForm::signal_changeBackColor, this,
            &SettingDialog::changeViewBackColorSlot);
    connect(m_layoutColorForm, &BackgroundColorForm::signal_changeBackColor, this,
            &SettingDialog::changeLayoutBackColorSlot);
}

// Ignores both arguments. `ui` stays null, and Apply and the slider slots return at once on that.
SettingDialog::SettingDialog(QWidget *controlWidget, QWidget *owner) : QDialog(nullptr) {
    Q_UNUSED(controlWidget);
    Q_UNUSED(owner);
}

SettingDialog::~SettingDialog() {
    delete ui;
}

void SettingDialog::on_horizontalSlider_course_valueChanged(int value) {
    if (!ui)
        return;
    ui->lineEdit_courseSize->setText(QString::number(value));
    m_param.cursorSize = value;
}

void SettingDialog::on_horizontalSlider_tagget_valueChanged(int value) {
    if (!ui)
        return;
    m_param.targetSize = value;
    // Half the slider's value on each side: 20 gives 10 by 10 pixels, and so does 21, since the
    // division drops the remainder.
    ui->label_tagget->setFixedSize(value / 2, value / 2);
}

// setChecked does not emit clicked, so setting the radio buttons in the constructor does not pass
// through here.
void SettingDialog::on_radioButton_paperCoordinates_clicked() {
    qDebug() << "isleftdown" << m_param.isLeftDown;
    m_param.isLeftDown = false;
}

void SettingDialog::on_radioButton_leftdown_clicked() {
    qDebug() << "isleftdown" << m_param.isLeftDown;
    m_param.isLeftDown = true;
}

void SettingDialog::changeViewBackColorSlot(int r, int g, int b) {
    m_param.viewR = r, m_param.viewG = g, m_param.viewB = b;
}

void SettingDialog::changeLayoutBackColorSlot(int r, int g, int b) {
    m_param.layoutR = r, m_param.layoutG = g, m_param.layoutB = b;
}

void SettingDialog::on_pushButton_apply_clicked() {
    if (!ui)
        return;
    // Without a current drawing, or when its view has no control, nothing is applied and nothing
    // is stored either.
    DrawWidget *view = currentDrawWidget(m_getter);
    if (!view || !view->GetAxWidget())
        return;
    // The control takes the settings in this order; the display is refreshed last.
    ZoDivoZ control(view->GetAxWidget());
    control.SetIniset(m_param.isLeftDown ? QStringLiteral("FixedPosDrawCoord=Y")
                                         : QStringLiteral("FixedPosDrawCoord=N"));
    control.SetCursorCrossLong(m_param.cursorSize);
    control.SetCursorPickRect(m_param.targetSize);
    control.SetViewColor(colorFromPacked(packRgb(m_param.viewR, m_param.viewG, m_param.viewB)));
    control.CallLongParam1(QStringLiteral("Vx_SetLayoutViewColor"),
                           packRgb(m_param.layoutR, m_param.layoutG, m_param.layoutB));
    control.UpdateDisplay();
    // A failed write is only logged: by now the current drawing already shows the new settings.
    if (!saveDisplaySettings(m_param))
        qWarning() << "SettingDialog: could not write" << displaySettingsPath();
}

// Closes even when Apply found no drawing; the choices then stay in this dialog without being
// stored.
void SettingDialog::on_pushButton_ok_clicked() {
    on_pushButton_apply_clicked();
    close();
}

// The working copy is not rolled back: values changed since the last Apply are still there when
// this dialog is shown again.
void SettingDialog::on_pushButton_cancel_clicked() {
    close();
}

void SettingDialog::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}
