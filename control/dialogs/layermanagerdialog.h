#pragma once

#include "document.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class LayerManagerDialog;
}
class QTableWidgetItem;

// Runs `work` on the drawing while the drawing's owner guards it; a failure with its message when
// the drawing is no longer there.
using DocumentWork = std::function<cad::Status(cad::Document &)>;
using WithDocument = std::function<cad::Status(const DocumentWork &work)>;

// The layer manager: every layer in table order (`tableWidget_layers`, one row each: current mark,
// name, on, frozen, locked, colour, linetype, lineweight) with new, delete, rename (edit the name),
// set current, the three toggles (check the cell) and colour, linetype and lineweight (click the
// cell). Every edit is written at once through the document, which enforces the layer rules;
// a refusal shows in `label_message` and the row shows the layer as it still is.
class LayerManagerDialog : public QDialog {
    Q_OBJECT
  public:
    enum Column {
        CurrentColumn,
        NameColumn,
        OnColumn,
        FrozenColumn,
        LockedColumn,
        ColorColumn,
        LinetypeColumn,
        LineweightColumn,
        ColumnCount
    };

    explicit LayerManagerDialog(WithDocument withDocument, QWidget *parent = nullptr);
    ~LayerManagerDialog() override;

  private:
    // Shows the table as the drawing holds it: in place while the rows are the same layers (an
    // edit of a cell is under way), else rebuilt.
    void reload();
    void showRow(int row, cad::ObjectId id, const cad::Layer &layer, bool current);
    cad::ObjectId layerAt(int row) const;
    int selectedRow() const;
    // Rewrites the layer of a row with `change` applied; refusals are shown.
    void editLayer(int row, const std::function<void(cad::Layer &)> &change);
    void run(const DocumentWork &work);

    void onItemChanged(QTableWidgetItem *item);
    void onCellClicked(int row, int column);
    void newLayer();
    void deleteLayer();
    void setCurrent();

    std::unique_ptr<Ui::LayerManagerDialog> ui;
    WithDocument m_withDocument;
    bool m_showing = false; // the table is being filled: its changes are not edits
};
