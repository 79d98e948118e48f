/*
 * Edits a copy of the drawing's dimension styles, one list row at a time. showStyle() loads a row
 * into the controls and keepStyle() writes the controls back to it, so a field added to one
 * belongs in the other too. The list itself is set up through the base dialog, and its rows index
 * m_styles, which makes the order of that vector significant. Values the controls cannot express
 * are mapped to the nearest entry for display and preserved on the way back.
 */
#include "dimstyledialog.h"

#include "ui_dimstyledialog.h"

namespace {

struct Choice {
    const char *text;
    int value;
};
const Choice kUnits[] = {{"科学", cad::DimStyle::Scientific},       {"小数", cad::DimStyle::Decimal},
                         {"工程", cad::DimStyle::Engineering},      {"建筑", cad::DimStyle::Architectural},
                         {"分数", cad::DimStyle::Fractional}};
const Choice kPlacements[] = {{"居中", 0}, {"上方", 1}};
const Choice kAlignments[] = {{"与尺寸线对齐", 0}, {"水平", 1}};

void fill(QComboBox *box, const Choice *choices, size_t count) {
    // The value travels as item data, so reading and choosing go by value and the order of a table
    // can change freely.
    for (size_t i = 0; i < count; ++i)
        box->addItem(QString::fromUtf8(choices[i].text), choices[i].value);
}

// "0", "0.0", "0.00" ... as the precision's places.
void fillPlaces(QComboBox *box) {
    // Two places give "0." and two zeros, "0.00"; zero places leave out the point.
    for (int places = 0; places <= 8; ++places)
        box->addItem(places == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(places, QLatin1Char('0')),
                     places);
}

// A value the box does not offer shows the first entry: a precision of 12 appears as "0".
void choose(QComboBox *box, int value) {
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

DimStyleDialog::DimStyleDialog(const QVector<cad::DimStyle> &styles, const QString &current,
                               const QStringList &textStyles, QWidget *parent)
    : StyleListDialog(parent), ui(std::make_unique<Ui::DimStyleDialog>()), m_styles(styles) {
    ui->setupUi(this);
    ui->comboBox_textStyle->addItems(textStyles);
    fill(ui->comboBox_units, kUnits, std::size(kUnits));
    fill(ui->comboBox_textPlacement, kPlacements, std::size(kPlacements));
    fill(ui->comboBox_textAlignment, kAlignments, std::size(kAlignments));
    fillPlaces(ui->comboBox_precision);
    fillPlaces(ui->comboBox_angularPrecision);
    // Names are taken in the order of m_styles, so that a list row and a vector index mean the
    // same style.
    QStringList names;
    for (const cad::DimStyle &s : m_styles)
        names << s.name;
    // Comes after the boxes are filled, because showing a style looks its values up among their
    // items.
    setUpList({ui->listWidget_styles, ui->label_name, ui->label_current, ui->label_message, ui->lineEdit_newName,
               ui->pushButton_new, ui->pushButton_setCurrent, ui->buttonBox},
              names, current);
}

DimStyleDialog::~DimStyleDialog() = default;

void DimStyleDialog::showStyle(int row) {
    const cad::DimStyle &s = m_styles[row];
    ui->doubleSpinBox_extensionExtend->setValue(s.extensionExtend);
    ui->doubleSpinBox_extensionOffset->setValue(s.extensionOffset);
    ui->doubleSpinBox_arrowSize->setValue(s.arrowSize);
    ui->doubleSpinBox_scale->setValue(s.scale);
    ui->comboBox_textStyle->setCurrentText(s.textStyle);
    ui->doubleSpinBox_textHeight->setValue(s.textHeight);
    ui->doubleSpinBox_textGap->setValue(s.textGap);
    // Every nonzero placement is shown as the second entry, because the box has just two.
    choose(ui->comboBox_textPlacement, s.textAbove == 0 ? 0 : 1);
    choose(ui->comboBox_textAlignment, s.textHorizontal ? 1 : 0);
    // Units value 6 has no entry of its own and is shown as decimal.
    choose(ui->comboBox_units, s.units == 6 ? int(cad::DimStyle::Decimal) : s.units);
    choose(ui->comboBox_precision, s.precision);
    ui->doubleSpinBox_measureFactor->setValue(s.measureFactor);
    choose(ui->comboBox_angularPrecision, s.angularPrecision);
}

void DimStyleDialog::keepStyle(int row) {
    cad::DimStyle &s = m_styles[row];
    s.extensionExtend = edited(ui->doubleSpinBox_extensionExtend, s.extensionExtend);
    s.extensionOffset = edited(ui->doubleSpinBox_extensionOffset, s.extensionOffset);
    s.arrowSize = edited(ui->doubleSpinBox_arrowSize, s.arrowSize);
    s.scale = edited(ui->doubleSpinBox_scale, s.scale);
    s.textStyle = ui->comboBox_textStyle->currentText();
    s.textHeight = edited(ui->doubleSpinBox_textHeight, s.textHeight);
    s.textGap = edited(ui->doubleSpinBox_textGap, s.textGap);
    // Only a switch between zero and nonzero is written. A stored 3 shows as 1 and stays 3 if the
    // box is left alone; choosing 0 stores 0, and going from 0 to 1 stores 1.
    const int placement = ui->comboBox_textPlacement->currentData().toInt();
    if ((placement == 0) != (s.textAbove == 0)) // other placements of a file's style stay as they were
        s.textAbove = placement;
    s.textHorizontal = ui->comboBox_textAlignment->currentData().toInt() == 1;
    // A stored 6 survives while the box says decimal; choosing engineering, for example, replaces
    // it.
    const int units = ui->comboBox_units->currentData().toInt();
    if (!(units == cad::DimStyle::Decimal && s.units == 6)) // the desktop's decimal stays as it was
        s.units = units;
    s.precision = ui->comboBox_precision->currentData().toInt();
    s.measureFactor = edited(ui->doubleSpinBox_measureFactor, s.measureFactor);
    s.angularPrecision = ui->comboBox_angularPrecision->currentData().toInt();
}

void DimStyleDialog::addStyle(const QString &name, int row) {
    // A negative row starts from default values. The source is copied rather than referenced,
    // since append() below may move the vector's elements.
    cad::DimStyle s = row >= 0 ? m_styles[row] : cad::DimStyle();
    s.name = name;
    // The new style takes over the source's settings but not its keep or flags.
    s.keep.reset();
    s.flags = 0;
    // Appended at the end, so the rows of existing styles do not shift.
    m_styles.append(s);
}
