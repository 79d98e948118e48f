/*
 * Lets the user build a Criteria from widgets and shows how many objects it would select. Changes
 * run downwards: the scope decides the types offered, type and property decide the values offered,
 * and every refill ends by updating the count. The widgets themselves hold the choice, and
 * criteria() reads them afresh on each call. The snapshot and the starting selection stay as they
 * were given at construction.
 */
#include "quickselectdialog.h"

#include "ui_quickselectdialog.h"

#include <QPushButton>

using namespace quickselect;

QuickSelectDialog::QuickSelectDialog(QVector<Item> items, QVector<cad::ObjectId> current, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::QuickSelectDialog>()), m_items(std::move(items)),
      m_current(std::move(current)) {
    ui->setupUi(this);
    ui->comboBox_applyTo->addItem(QStringLiteral("整个图形"), true);
    // If none of the selected ids is among the items, this choice would look through nothing, so
    // it is not offered; otherwise it becomes the default.
    if (!inScope(m_items, false, m_current).isEmpty()) {
        ui->comboBox_applyTo->addItem(QStringLiteral("当前选择"), false);
        ui->comboBox_applyTo->setCurrentIndex(1);
    }
    for (int p = 0; p < kPropertyCount; ++p) {
        auto *item = new QListWidgetItem(propertyLabel(Property(p)), ui->listWidget_property);
        item->setData(Qt::UserRole, p);
    }
    ui->listWidget_property->setCurrentRow(0);
    ui->comboBox_operator->addItem(QStringLiteral("= 等于"), int(Operator::Equals));
    ui->comboBox_operator->addItem(QStringLiteral("<> 不等于"), int(Operator::NotEquals));
    ui->comboBox_operator->addItem(QStringLiteral("全部选择"), int(Operator::SelectAll));
    ui->checkBox_append->setEnabled(!m_current.isEmpty());
    // Fills types, values and count once, before the signals are connected, so the setup above
    // does not trigger refills of half-built widgets.
    fillTypes();

    connect(ui->comboBox_applyTo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        fillTypes();
    });
    connect(ui->comboBox_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        fillValues();
    });
    connect(ui->listWidget_property, &QListWidget::currentRowChanged, this, [this] { fillValues(); });
    connect(ui->comboBox_operator, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // SelectAll ignores the value, so the field is disabled while that operator is chosen.
        ui->comboBox_value->setEnabled(criteria().op != Operator::SelectAll);
        showCount();
    });
    connect(ui->comboBox_value, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { showCount(); });
    connect(ui->radioButton_include, &QRadioButton::toggled, this, [this] { showCount(); });
    connect(ui->checkBox_append, &QCheckBox::toggled, this, [this] { showCount(); });
}

// Defined here because the header only declares Ui::QuickSelectDialog, and unique_ptr needs the
// complete type to delete it.
QuickSelectDialog::~QuickSelectDialog() = default;

QVector<Item> QuickSelectDialog::scope() const {
    return inScope(m_items, ui->comboBox_applyTo->currentData().toBool(), m_current);
}

void QuickSelectDialog::fillTypes() {
    const QString was = ui->comboBox_type->currentData().toString();
    // Clearing and refilling would emit index changes and run fillValues on partial lists; it is
    // called once at the end instead.
    const QSignalBlocker block(ui->comboBox_type);
    ui->comboBox_type->clear();
    ui->comboBox_type->addItem(QStringLiteral("所有图元"), QString());
    for (const QString &type : typesOf(scope()))
        ui->comboBox_type->addItem(typeLabel(type), type);
    // The earlier type stays picked if the new scope still has it; otherwise findData gives -1 and
    // max falls back to entry 0, all types.
    ui->comboBox_type->setCurrentIndex(std::max(0, ui->comboBox_type->findData(was)));
    fillValues();
}

void QuickSelectDialog::fillValues() {
    const Criteria now = criteria();
    const QSignalBlocker block(ui->comboBox_value);
    // Read before the clear, so the same value can be picked again after the refill if it is still
    // present.
    const QString was = ui->comboBox_value->currentText();
    ui->comboBox_value->clear();
    ui->comboBox_value->addItems(valuesOf(scope(), now.type, now.property));
    ui->comboBox_value->setCurrentIndex(std::max(0, ui->comboBox_value->findText(was)));
    showCount();
}

void QuickSelectDialog::showCount() {
    const QVector<cad::ObjectId> chosen = selection();
    // This is the size of the whole new selection: with append on, 3 objects already selected and
    // 2 new ones show 5.
    ui->label_count->setText(QStringLiteral("将选择 %1 个对象。").arg(chosen.size()));
}

Criteria QuickSelectDialog::criteria() const {
    Criteria c;
    c.wholeDrawing = ui->comboBox_applyTo->currentData().toBool();
    c.type = ui->comboBox_type->currentData().toString();
    const QListWidgetItem *property = ui->listWidget_property->currentItem();
    // With no current row the property falls back to 0, which is Color.
    c.property = Property(property ? property->data(Qt::UserRole).toInt() : 0);
    c.op = Operator(ui->comboBox_operator->currentData().toInt());
    c.value = ui->comboBox_value->currentText();
    c.include = ui->radioButton_include->isChecked();
    // A disabled box counts as off, whatever its check mark says.
    c.append = ui->checkBox_append->isEnabled() && ui->checkBox_append->isChecked();
    return c;
}

QVector<cad::ObjectId> QuickSelectDialog::selection() const {
    return select(m_items, criteria(), m_current);
}
