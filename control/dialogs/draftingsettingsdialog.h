#pragma once

#include "draftingsettings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DraftingSettingsDialog;
}

// The drafting settings: object snap modes, ortho, grid and polar tracking. OSMODE bits the dialog
// does not show are kept as they were.
class DraftingSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DraftingSettingsDialog(const DraftingSettings &initial, QWidget *parent = nullptr);
    ~DraftingSettingsDialog() override;

    DraftingSettings settings() const;

  private:
    std::unique_ptr<Ui::DraftingSettingsDialog> ui;
    DraftingSettings m_initial;
};
