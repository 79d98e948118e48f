/*
 * Edits a copy of the text styles, leaving the caller's vector alone; styles() gives the result.
 * The base class decides when showStyle and keepStyle move a style between m_styles and the
 * fields, and a row in the list is also the index into m_styles.
 */
#include "textstyledialog.h"

#include "ui_textstyledialog.h"

namespace {
// Font files a drafting program offers; any other name may be typed.
const char *const kFonts[] = {"txt",        "simplex.shx", "romans.shx", "isocp.shx", "gbenor.shx",
                              "gbeitc.shx", "simsun.ttf",  "simhei.ttf", "simkai.ttf", "arial.ttf"};
const char *const kBigFonts[] = {"", "gbcbig.shx", "hztxt.shx"};
} // namespace

TextStyleDialog::TextStyleDialog(const QVector<cad::TextStyle> &styles, const QString &current, QWidget *parent)
    : StyleListDialog(parent), ui(std::make_unique<Ui::TextStyleDialog>()), m_styles(styles) {
    ui->setupUi(this);
    for (const char *font : kFonts)
        ui->comboBox_font->addItem(QString::fromLatin1(font));
    for (const char *font : kBigFonts)
        ui->comboBox_bigFont->addItem(QString::fromLatin1(font));
    QStringList names;
    for (const cad::TextStyle &s : m_styles)
        names << s.name;
    // Must come last: it selects a row, which calls showStyle and so needs the widgets and
    // m_styles ready. The call reaches this class's override because the base constructor has
    // already finished.
    setUpList({ui->listWidget_styles, ui->label_name, ui->label_current, ui->label_message, ui->lineEdit_newName,
               ui->pushButton_new, ui->pushButton_setCurrent, ui->buttonBox},
              names, current);
}

// Defined where Ui::TextStyleDialog is complete, as deleting it through unique_ptr requires.
TextStyleDialog::~TextStyleDialog() = default;

void TextStyleDialog::showStyle(int row) {
    const cad::TextStyle &s = m_styles[row];
    ui->comboBox_font->setCurrentText(s.font);
    ui->comboBox_bigFont->setCurrentText(s.bigFont);
    ui->doubleSpinBox_height->setValue(s.fixedHeight);
    ui->doubleSpinBox_widthFactor->setValue(s.widthFactor);
    ui->doubleSpinBox_oblique->setValue(s.oblique);
}

void TextStyleDialog::keepStyle(int row) {
    cad::TextStyle &s = m_styles[row];
    s.font = ui->comboBox_font->currentText().trimmed();
    s.bigFont = ui->comboBox_bigFont->currentText().trimmed();
    // The stored number goes in as the value shown, so a height with more decimals than the field
    // keeps its precision unless the user changed it.
    s.fixedHeight = edited(ui->doubleSpinBox_height, s.fixedHeight);
    s.widthFactor = edited(ui->doubleSpinBox_widthFactor, s.widthFactor);
    s.oblique = edited(ui->doubleSpinBox_oblique, s.oblique);
}

void TextStyleDialog::addStyle(const QString &name, int row) {
    // A full copy of the shown style, or default settings when no row is shown (-1).
    cad::TextStyle s = row >= 0 ? m_styles[row] : cad::TextStyle();
    s.name = name;
    s.keep.reset(); // a new record: nothing of the copied one's file
    s.flags = 0;
    // Appended at the end to match the list, where newStyle adds the name as the last row.
    m_styles.append(s);
}
