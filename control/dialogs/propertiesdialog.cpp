/*
 * Builds a two-column table from a property sheet and collects what the user changes in it.
 * editorFor() makes the widget for each editable row and connects it to changed(), which files the
 * new value in m_edits under the row's key. The connections use signals that only user action
 * fires, so filling the editors records nothing. edits() then returns the collected values in the
 * order of m_order; applying them to the drawing is left to the caller.
 */
#include "propertiesdialog.h"

#include "modalrun.h"
#include "propertychoosers.h"
#include "propertytexts.h"
#include "ui_propertiesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Kind = cad::PropertyRow::Kind;

// For display only: it appears as a placeholder, a button text or a list item without data, and so
// does not get recorded as a value.
const char kVaries[] = "*多种*";

// An invalid value gives an empty text, which lets the line edit show its placeholder. The
// rounding to four decimals stays on screen: an untouched field is not recorded, so 1.23456 shown
// as 1.2346 is not written back.
QString numberText(const QVariant &value) {
    return value.isValid() ? QString::number(value.toDouble(), 'f', 4) : QString();
}

// A list of choices; "*多种*" first when the objects differ.
QComboBox *choiceList(QWidget *parent, const QVector<QPair<QString, QVariant>> &choices, const QVariant &current) {
    // The first item added becomes the current one, so with differing objects the list opens on
    // the marker. That item has no data, which is how the handler in editorFor() tells it from a
    // real choice.
    auto *box = new QComboBox(parent);
    if (!current.isValid())
        box->addItem(QString::fromUtf8(kVaries));
    for (const auto &[text, value] : choices) {
        box->addItem(text, value);
        if (current.isValid() && value == current)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

void showColor(QPushButton *button, const QVariant &color) {
    if (!color.isValid()) {
        button->setText(QString::fromUtf8(kVaries));
        button->setIcon(QIcon());
        return;
    }
    button->setText(cad::colorText(color.value<cad::CadColor>()));
    button->setIcon(cad::colorSwatch(color.value<cad::CadColor>()));
}

} // namespace

PropertiesDialog::PropertiesDialog(const cad::PropertySheet &sheet, const QStringList &layers,
                                   const QStringList &linetypes, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PropertiesDialog>()) {
    ui->setupUi(this);
    ui->label_objects->setText(sheet.objects);
    QTableWidget *table = ui->tableWidget_properties;
    table->setRowCount(sheet.rows.size());
    for (int i = 0; i < sheet.rows.size(); ++i) {
        const cad::PropertyRow &row = sheet.rows[i];
        // Recorded for each row, read-only ones included; they do no harm, because edits() skips
        // keys without a new value.
        m_order << row.key;
        auto *label = new QTableWidgetItem(row.label);
        // Leaving out the editable flag makes the cell read-only, while the enabled flag keeps its
        // text from being greyed.
        label->setFlags(Qt::ItemIsEnabled);
        table->setItem(i, 0, label);
        if (row.kind == Kind::Label) {
            auto *value = new QTableWidgetItem(row.value.toString());
            value->setFlags(Qt::ItemIsEnabled);
            table->setItem(i, 1, value);
            continue;
        }
        QWidget *editor = editorFor(row, layers, linetypes);
        editor->setObjectName(QStringLiteral("editor_") + row.key);
        table->setCellWidget(i, 1, editor);
    }
    table->resizeColumnToContents(0);
}

PropertiesDialog::~PropertiesDialog() = default;

QWidget *PropertiesDialog::editorFor(const cad::PropertyRow &row, const QStringList &layers,
                                     const QStringList &linetypes) {
    // A copy for the lambdas below, which outlive the sheet that `row` refers to.
    const QString key = row.key;
    switch (row.kind) {
    case Kind::Text:
    case Kind::Number: {
        auto *line = new QLineEdit(row.kind == Kind::Number ? numberText(row.value) : row.value.toString());
        if (!row.value.isValid())
            line->setPlaceholderText(QString::fromUtf8(kVaries));
        // Numbers are recorded as the text typed, not converted here; numberFor() in
        // propertysheet.cpp does the conversion and refuses text that is no number.
        connect(line, &QLineEdit::textEdited, this, [this, key](const QString &text) { changed(key, text); });
        return line;
    }
    case Kind::Flag: {
        auto *box = new QCheckBox;
        // The third state exists just to show that the objects differ. The first click moves the
        // box from partially checked to checked, and the handler then drops the third state, so
        // later clicks switch between on and off.
        box->setTristate(!row.value.isValid());
        box->setCheckState(!row.value.isValid() ? Qt::PartiallyChecked
                                                : (row.value.toBool() ? Qt::Checked : Qt::Unchecked));
        connect(box, &QCheckBox::clicked, this, [this, key, box] {
            box->setTristate(false);
            changed(key, box->isChecked());
        });
        return box;
    }
    case Kind::Color: {
        auto *button = new QPushButton;
        showColor(button, row.value);
        // The lambda is mutable because it keeps the colour last chosen: opening the chooser a
        // second time starts from that colour, not from the one in the sheet. When the objects
        // differ it starts from a default CadColor.
        connect(button, &QPushButton::clicked, this, [this, key, button, value = row.value]() mutable {
            const cad::CadColor start = value.isValid() ? value.value<cad::CadColor>() : cad::CadColor();
            runModal<ColorChooserDialog>(cad::makeColorChooser(this, false, start),
                                         [&](ColorChooserDialog &dialog) {
                                             value = QVariant::fromValue(dialog.color());
                                             showColor(button, value);
                                             changed(key, value);
                                         });
        });
        return button;
    }
    case Kind::Layer:
    case Kind::Linetype:
    case Kind::Lineweight: {
        QVector<QPair<QString, QVariant>> choices;
        if (row.kind == Kind::Layer) {
            for (const QString &layer : layers)
                choices.append({layer, layer});
        } else if (row.kind == Kind::Linetype) {
            for (const QString &linetype : cad::linetypeChoices(false, linetypes))
                choices.append({linetype, linetype});
        } else {
            for (int weight : cad::lineweightChoices(false))
                choices.append({cad::lineweightText(weight), weight});
        }
        QVariant current = row.value;
        // choiceList() compares exactly, so the value is first replaced by the listed spelling:
        // "bylayer" becomes "ByLayer" and is found. Lineweights are integers and need no such
        // step.
        if (row.kind != Kind::Lineweight && current.isValid()) {
            // Names are compared as the drawing does, without regard to case.
            for (const auto &choice : qAsConst(choices)) {
                if (choice.first.compare(current.toString(), Qt::CaseInsensitive) == 0)
                    current = choice.second;
            }
        }
        QComboBox *box = choiceList(this, choices, current);
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, key, box](int index) {
            const QVariant value = box->itemData(index);
            if (value.isValid())
                changed(key, value);
        });
        return box;
    }
    case Kind::Label:
        break;
    }
    // The constructor handles label rows itself. The blank widget keeps the result non-null, which
    // matters because the caller names it at once.
    return new QWidget;
}

// A later value replaces the earlier one for the same key: typing 12 records "1" and then "12",
// and only "12" remains.
void PropertiesDialog::changed(const QString &key, const QVariant &value) {
    m_edits.insert(key, value);
}

QVector<QPair<QString, QVariant>> PropertiesDialog::edits() const {
    QVector<QPair<QString, QVariant>> out;
    // Walks m_order because a QMap iterates in key order, which would put "center.x" before
    // "color" whatever the sheet says.
    for (const QString &key : m_order) {
        if (m_edits.contains(key))
            out.append({key, m_edits.value(key)});
    }
    return out;
}
