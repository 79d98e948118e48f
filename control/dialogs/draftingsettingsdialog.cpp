/*
 * Fills the check boxes from a settings value and reads them back only when asked, so nothing is
 * stored while the user edits.
 */
#include "draftingsettingsdialog.h"

#include "ui_draftingsettingsdialog.h"

#include <QCheckBox>

DraftingSettingsDialog::DraftingSettingsDialog(const DraftingSettings &initial, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DraftingSettingsDialog>()), m_initial(initial) {
    ui->setupUi(this);
    for (const SnapModeBit &mode : snapModeBits()) {
        // A mode whose box the form does not have is skipped, here and in settings().
        if (auto *box = findChild<QCheckBox *>(QLatin1String(mode.checkBox)))
            box->setChecked(initial.osmode & mode.bit);
    }
    ui->checkBox_ortho->setChecked(initial.ortho);
    ui->checkBox_grid->setChecked(initial.grid);
    ui->checkBox_polar->setChecked(initial.polar);
}

DraftingSettingsDialog::~DraftingSettingsDialog() = default;

DraftingSettings DraftingSettingsDialog::settings() const {
    // Starting from the initial value keeps the bits that have no box: 65 with endpoint cleared
    // gives 65 & ~1 = 64.
    DraftingSettings out = m_initial;
    for (const SnapModeBit &mode : snapModeBits()) {
        const auto *box = findChild<QCheckBox *>(QLatin1String(mode.checkBox));
        if (!box)
            continue;
        out.osmode = box->isChecked() ? (out.osmode | mode.bit) : (out.osmode & ~mode.bit);
    }
    out.ortho = ui->checkBox_ortho->isChecked();
    out.grid = ui->checkBox_grid->isChecked();
    out.polar = ui->checkBox_polar->isChecked();
    return out;
}
