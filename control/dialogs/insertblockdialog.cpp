/*
 * Collects the block, point, scale, rotation and explode choice for an insertion. Signals keep the
 * form consistent during editing: values to be given on screen have their boxes disabled, and a
 * uniform scale makes Y follow X. values() reads the form, setValues() fills it through the same
 * signals, and accept() checks the result of values() and keeps the dialog open with a message
 * when it will not do.
 */
#include "insertblockdialog.h"

#include "ui_insertblockdialog.h"

#include <QPixmap>
#include <cmath>

InsertBlockDialog::InsertBlockDialog(const QStringList &blocks, Preview preview, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::InsertBlockDialog>()), m_preview(std::move(preview)) {
    ui->setupUi(this);
    ui->listWidget_blocks->addItems(blocks);
    if (!blocks.isEmpty())
        ui->listWidget_blocks->setCurrentRow(0);
    else
        ui->label_message->setText(tr("图形中没有块。请先用“创建”定义块。"));
    connect(ui->listWidget_blocks, &QListWidget::currentRowChanged, this, [this] { showPreview(); });
    // A double click calls the overridden accept() and so passes the same checks as OK.
    connect(ui->listWidget_blocks, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // Makes a slot that disables one or two boxes while its check is on; rotation has a single box
    // and passes null for the second.
    const auto onScreen = [](QWidget *a, QWidget *b) {
        return [a, b](bool on) {
            a->setEnabled(!on);
            if (b)
                b->setEnabled(!on);
        };
    };
    connect(ui->checkBox_pointOnScreen, &QCheckBox::toggled, this,
            onScreen(ui->doubleSpinBox_x, ui->doubleSpinBox_y));
    connect(ui->checkBox_rotationOnScreen, &QCheckBox::toggled, this, onScreen(ui->doubleSpinBox_rotation, nullptr));
    connect(ui->checkBox_scaleOnScreen, &QCheckBox::toggled, this, [this] { followUniformScale(); });
    connect(ui->checkBox_uniform, &QCheckBox::toggled, this, [this] { followUniformScale(); });
    connect(ui->doubleSpinBox_scaleX, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this] { followUniformScale(); });
    // toggled comes only with a change, so the first state is set by hand, matching the default of
    // a point given on screen.
    ui->doubleSpinBox_x->setEnabled(false);
    ui->doubleSpinBox_y->setEnabled(false);
    followUniformScale();
    showPreview();
}

InsertBlockDialog::~InsertBlockDialog() = default;

void InsertBlockDialog::followUniformScale() {
    const bool onScreen = ui->checkBox_scaleOnScreen->isChecked();
    const bool uniform = ui->checkBox_uniform->isChecked();
    ui->doubleSpinBox_scaleX->setEnabled(!onScreen);
    ui->doubleSpinBox_scaleY->setEnabled(!onScreen && !uniform);
    // Y's own changes are not connected, so this copy does not call back into the method.
    if (uniform)
        ui->doubleSpinBox_scaleY->setValue(ui->doubleSpinBox_scaleX->value());
}

void InsertBlockDialog::showPreview() {
    const QListWidgetItem *item = ui->listWidget_blocks->currentItem();
    // An unset preview function is tested for first, since calling an empty std::function throws.
    // No item, no function or a null image all clear the label.
    const QImage picture =
        item && m_preview ? m_preview(item->text(), ui->label_preview->size() - QSize(4, 4)) : QImage();
    if (picture.isNull())
        ui->label_preview->clear();
    else
        ui->label_preview->setPixmap(QPixmap::fromImage(picture));
}

InsertBlockDialog::Values InsertBlockDialog::values() const {
    Values v;
    if (const QListWidgetItem *item = ui->listWidget_blocks->currentItem())
        v.block = item->text();
    v.pointOnScreen = ui->checkBox_pointOnScreen->isChecked();
    v.scaleOnScreen = ui->checkBox_scaleOnScreen->isChecked();
    v.rotationOnScreen = ui->checkBox_rotationOnScreen->isChecked();
    v.point = QPointF(ui->doubleSpinBox_x->value(), ui->doubleSpinBox_y->value());
    v.scaleX = ui->doubleSpinBox_scaleX->value();
    // With a uniform scale X counts for both, whatever the Y box holds.
    v.scaleY = ui->checkBox_uniform->isChecked() ? v.scaleX : ui->doubleSpinBox_scaleY->value();
    v.rotation = ui->doubleSpinBox_rotation->value();
    v.explode = ui->checkBox_explode->isChecked();
    return v;
}

void InsertBlockDialog::setValues(const Values &v) {
    // The match ignores case; a block that is not in the list leaves the selection as it was.
    const QList<QListWidgetItem *> found = ui->listWidget_blocks->findItems(v.block, Qt::MatchFixedString);
    if (!found.isEmpty())
        ui->listWidget_blocks->setCurrentItem(found.first());
    ui->checkBox_pointOnScreen->setChecked(v.pointOnScreen);
    ui->checkBox_scaleOnScreen->setChecked(v.scaleOnScreen);
    ui->checkBox_rotationOnScreen->setChecked(v.rotationOnScreen);
    ui->doubleSpinBox_x->setValue(v.point.x());
    ui->doubleSpinBox_y->setValue(v.point.y());
    // Scales 2 and 2 check the box, 2 and 3 clear it, so that Y is then free to differ from X.
    ui->checkBox_uniform->setChecked(std::abs(v.scaleX - v.scaleY) < 1e-12);
    ui->doubleSpinBox_scaleX->setValue(v.scaleX);
    ui->doubleSpinBox_scaleY->setValue(v.scaleY);
    ui->doubleSpinBox_rotation->setValue(v.rotation);
    ui->checkBox_explode->setChecked(v.explode);
}

void InsertBlockDialog::accept() {
    const Values v = values();
    if (v.block.isEmpty()) {
        ui->label_message->setText(tr("请选择要插入的块。"));
        return;
    }
    // Scales to be given on screen are not checked, as the boxes' values do not count then.
    if (!v.scaleOnScreen && (v.scaleX == 0 || v.scaleY == 0)) {
        ui->label_message->setText(tr("比例不能为 0。"));
        return;
    }
    // Only the magnitudes must agree, so a mirrored insertion with 2 and -2 passes while 2 and 3
    // is refused.
    if (v.explode && !v.scaleOnScreen && std::abs(std::abs(v.scaleX) - std::abs(v.scaleY)) > 1e-12) {
        ui->label_message->setText(tr("分解插入时 X、Y 比例必须相同。"));
        return;
    }
    QDialog::accept();
}
