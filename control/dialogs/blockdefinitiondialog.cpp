/*
 * Collects the name, base point and options of a block and lets OK through only after three
 * checks: the name, the object count and, for an existing block, the user's consent. The picking
 * buttons leave with their own result codes instead, and the caller restores its values through
 * the setters when it shows the dialog again. The dialog knows the objects only as a count, which
 * the caller must supply.
 */
#include "blockdefinitiondialog.h"

#include "dialoglook.h"
#include "ui_blockdefinitiondialog.h"

#include <QMessageBox>
#include <QPushButton>

BlockDefinitionDialog::BlockDefinitionDialog(const QStringList &blocks, NameCheck check, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::BlockDefinitionDialog>()), m_blocks(blocks),
      m_check(std::move(check)) {
    ui->setupUi(this);
    ui->comboBox_name->addItems(blocks);
    // Adding items to an empty combo box makes the first one current; this undoes that, so no
    // existing block is proposed for redefinition.
    ui->comboBox_name->setCurrentIndex(-1);
    ui->comboBox_name->setEditText(QString());
    // done() bypasses accept(), so the user can leave to pick while the name is still missing or
    // invalid.
    connect(ui->pushButton_pickPoint, &QPushButton::clicked, this, [this] { done(PickBasePoint); });
    connect(ui->pushButton_selectObjects, &QPushButton::clicked, this, [this] { done(SelectObjects); });
    setObjectCount(0);
}

BlockDefinitionDialog::~BlockDefinitionDialog() = default;

QString BlockDefinitionDialog::name() const {
    return ui->comboBox_name->currentText().trimmed();
}

void BlockDefinitionDialog::setName(const QString &name) {
    ui->comboBox_name->setEditText(name);
}

QPointF BlockDefinitionDialog::basePoint() const {
    return QPointF(ui->doubleSpinBox_baseX->value(), ui->doubleSpinBox_baseY->value());
}

void BlockDefinitionDialog::setBasePoint(const QPointF &point) {
    ui->doubleSpinBox_baseX->setValue(point.x());
    ui->doubleSpinBox_baseY->setValue(point.y());
}

BlockDefinitionDialog::Originals BlockDefinitionDialog::originals() const {
    if (ui->radioButton_retain->isChecked())
        return Originals::Retain;
    // Convert is the result whenever neither of the other two buttons is checked.
    return ui->radioButton_delete->isChecked() ? Originals::Delete : Originals::Convert;
}

void BlockDefinitionDialog::setOriginals(Originals originals) {
    (originals == Originals::Retain   ? ui->radioButton_retain
     : originals == Originals::Delete ? ui->radioButton_delete
                                      : ui->radioButton_convert)
        ->setChecked(true);
}

QString BlockDefinitionDialog::description() const {
    return ui->lineEdit_description->text().trimmed();
}

void BlockDefinitionDialog::setDescription(const QString &text) {
    ui->lineEdit_description->setText(text);
}

void BlockDefinitionDialog::setObjectCount(int count) {
    // Kept as a number because accept() tests it; the label is only for display.
    m_objects = count;
    ui->label_objectCount->setText(count > 0 ? tr("已选择 %1 个对象").arg(count) : tr("未选定对象"));
}

void BlockDefinitionDialog::accept() {
    // Without a check function every name passes this step.
    const QString problem = m_check ? m_check(name()) : QString();
    if (!problem.isEmpty()) {
        ui->label_message->setText(problem);
        ui->comboBox_name->setFocus();
        return;
    }
    if (m_objects == 0) {
        ui->label_message->setText(tr("未选定对象。请按“选择对象”在图形中选择要放入块中的对象。"));
        return;
    }
    for (const QString &block : qAsConst(m_blocks)) {
        // Case is ignored, so typing "door" asks about an existing "Door", and the question shows
        // the drawing's spelling.
        if (block.compare(name(), Qt::CaseInsensitive) != 0)
            continue;
        QMessageBox ask(QMessageBox::Question, tr("块定义"), tr("块“%1”已定义。是否重新定义？").arg(block),
                        QMessageBox::Yes | QMessageBox::No, this);
        // Pressing Enter at the question therefore does not redefine the block.
        ask.setDefaultButton(QMessageBox::No);
        applyEngineDialogLook(&ask);
        if (ask.exec() != QMessageBox::Yes)
            return;
        break;
    }
    QDialog::accept();
}
