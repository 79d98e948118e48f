/*
 * Shows a document's layers in a table and writes edits back as they are made. The dialog holds no
 * lasting copy of the layers: it reaches them through m_withDocument, and the name cell of a row
 * carries the layer's id. Edits go through run(), which applies the change, shows its outcome and
 * calls reload() to fill the table from the document again. While reload() writes cells, m_showing
 * is set so that onItemChanged() does not take the filling for edits.
 */
#include "layermanagerdialog.h"

#include "propertychoosers.h"
#include "propertytexts.h"
#include "ui_layermanagerdialog.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace {

struct LayerRow {
    cad::ObjectId id;
    cad::Layer layer;
};

// The texts follow the order of the Column enum; a column added there needs its header at the same
// place here.
const char *const kHeaders[LayerManagerDialog::ColumnCount] = {"状态", "名称", "开",   "冻结",
                                                               "锁定", "颜色", "线型", "线宽"};

// A new layer's name: the first free "图层N".
QString freeLayerName(const cad::Document &doc) {
    // With 图层1 and 图层3 taken this gives 图层2, so gaps left by deleted layers are filled first.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("图层%1").arg(n);
        if (doc.layerId(name) == cad::kNoObject)
            return name;
    }
}

// Reuses the cell's item where there is one, so an item whose change is being handled is not
// replaced under its handler. A new item belongs to the table.
QTableWidgetItem *itemAt(QTableWidget *table, int row, int column) {
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

} // namespace

LayerManagerDialog::LayerManagerDialog(WithDocument withDocument, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::LayerManagerDialog>()),
      m_withDocument(std::move(withDocument)) {
    ui->setupUi(this);
    QTableWidget *table = ui->tableWidget_layers;
    table->setColumnCount(ColumnCount);
    QStringList headers;
    for (const char *header : kHeaders)
        headers << QString::fromUtf8(header);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);

    // Connected before the first reload(), whose cell changes are held back by m_showing.
    connect(table, &QTableWidget::itemChanged, this, &LayerManagerDialog::onItemChanged);
    connect(table, &QTableWidget::cellClicked, this, &LayerManagerDialog::onCellClicked);
    connect(ui->pushButton_newLayer, &QPushButton::clicked, this, &LayerManagerDialog::newLayer);
    connect(ui->pushButton_deleteLayer, &QPushButton::clicked, this, &LayerManagerDialog::deleteLayer);
    connect(ui->pushButton_setCurrent, &QPushButton::clicked, this, &LayerManagerDialog::setCurrent);
    reload();
    if (table->rowCount() > 0)
        table->selectRow(0);
}

LayerManagerDialog::~LayerManagerDialog() = default;

void LayerManagerDialog::run(const DocumentWork &work) {
    // The message is set for success too, which clears an earlier refusal. The reload follows in
    // both cases, so a refused edit is overwritten with the document's value.
    const cad::Status status = m_withDocument(work);
    ui->label_message->setText(status ? QString() : status.message);
    reload();
}

void LayerManagerDialog::reload() {
    QVector<LayerRow> rows;
    QString current;
    // Layers are copied out inside the guarded call and the table is filled after it, so no
    // pointer into the document outlives the call. If the work is not run, rows stays empty and
    // the table is emptied.
    m_withDocument([&](cad::Document &doc) {
        for (cad::ObjectId id : doc.layers())
            rows.append({id, *doc.layer(id)});
        current = doc.currentLayer();
        return cad::Status::success();
    });

    QTableWidget *table = ui->tableWidget_layers;
    // The same ids in the same order mean the items can stay. Clearing them during a cell edit
    // would delete the very item that onItemChanged() is working on.
    bool sameLayers = table->rowCount() == rows.size();
    for (int row = 0; sameLayers && row < rows.size(); ++row)
        sameLayers = layerAt(row) == rows[row].id;

    m_showing = true;
    if (!sameLayers) {
        table->clearContents();
        table->setRowCount(rows.size());
    }
    // The current layer is known by name, and the names are compared without regard to case.
    for (int row = 0; row < rows.size(); ++row)
        showRow(row, rows[row].id, rows[row].layer,
                rows[row].layer.name.compare(current, Qt::CaseInsensitive) == 0);
    m_showing = false;
}

void LayerManagerDialog::showRow(int row, cad::ObjectId id, const cad::Layer &layer, bool current) {
    QTableWidget *table = ui->tableWidget_layers;
    // Without the editable flag a cell opens no text editor; only the name cell adds it, and only
    // the three toggles can be checked.
    const Qt::ItemFlags plain = Qt::ItemIsEnabled | Qt::ItemIsSelectable;

    QTableWidgetItem *mark = itemAt(table, row, CurrentColumn);
    mark->setFlags(plain);
    mark->setText(current ? QStringLiteral("✓") : QString());
    mark->setTextAlignment(Qt::AlignCenter);

    QTableWidgetItem *name = itemAt(table, row, NameColumn);
    name->setFlags(plain | Qt::ItemIsEditable);
    // layerAt() reads the id from here, so a row keeps its layer even when the name is changed.
    name->setData(Qt::UserRole, qlonglong(id));
    name->setText(layer.name);

    const std::pair<Column, bool> toggles[] = {
        {OnColumn, layer.on}, {FrozenColumn, layer.frozen}, {LockedColumn, layer.locked}};
    for (const auto &toggle : toggles) {
        QTableWidgetItem *item = itemAt(table, row, toggle.first);
        item->setFlags(plain | Qt::ItemIsUserCheckable);
        item->setCheckState(toggle.second ? Qt::Checked : Qt::Unchecked);
    }

    QTableWidgetItem *color = itemAt(table, row, ColorColumn);
    color->setFlags(plain);
    color->setIcon(cad::colorSwatch(layer.color));
    color->setText(cad::colorText(layer.color));

    QTableWidgetItem *linetype = itemAt(table, row, LinetypeColumn);
    linetype->setFlags(plain);
    linetype->setText(layer.linetype);

    QTableWidgetItem *lineweight = itemAt(table, row, LineweightColumn);
    lineweight->setFlags(plain);
    lineweight->setText(cad::lineweightText(layer.lineweight));
}

// A row without a name item, as after the table is cleared, gives kNoObject.
cad::ObjectId LayerManagerDialog::layerAt(int row) const {
    const QTableWidgetItem *name = ui->tableWidget_layers->item(row, NameColumn);
    return name ? cad::ObjectId(name->data(Qt::UserRole).toLongLong()) : cad::kNoObject;
}

// Gives -1 when no row is selected, which callers must test before using it as a row.
int LayerManagerDialog::selectedRow() const {
    const QModelIndexList rows = ui->tableWidget_layers->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The layer is fetched anew by id and one copy of it is changed, so fields altered since the table
// was filled are not put back. setLayer() decides whether the copy goes in.
void LayerManagerDialog::editLayer(int row, const std::function<void(cad::Layer &)> &change) {
    const cad::ObjectId id = layerAt(row);
    run([&](cad::Document &doc) {
        const cad::Layer *layer = doc.layer(id);
        if (!layer)
            return cad::Status::failure(QStringLiteral("图层不存在"));
        cad::Layer value = *layer;
        change(value);
        return doc.setLayer(id, value);
    });
}

void LayerManagerDialog::onItemChanged(QTableWidgetItem *item) {
    if (m_showing)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    switch (item->column()) {
    case NameColumn: {
        // The name is taken by value because the reload inside editLayer() writes this item's text
        // again. A blank name is passed on, leaving the verdict to setLayer().
        const QString name = item->text().trimmed();
        editLayer(item->row(), [&name](cad::Layer &layer) { layer.name = name; });
        break;
    }
    case OnColumn:
        editLayer(item->row(), [checked](cad::Layer &layer) { layer.on = checked; });
        break;
    case FrozenColumn:
        editLayer(item->row(), [checked](cad::Layer &layer) { layer.frozen = checked; });
        break;
    case LockedColumn:
        editLayer(item->row(), [checked](cad::Layer &layer) { layer.locked = checked; });
        break;
    default:
        break;
    }
}

// Only colour, linetype and lineweight open a chooser here; name and toggle cells report their
// edits through onItemChanged().
void LayerManagerDialog::onCellClicked(int row, int column) {
    cad::Layer layer;
    QStringList loaded;
    // Copies what the choosers need and leaves the guarded call before one opens, so the document
    // is not held while the user decides. editLayer() then fetches the layer again, and only the
    // chosen field is overwritten.
    const cad::Status found = m_withDocument([&](cad::Document &doc) {
        const cad::Layer *current = doc.layer(layerAt(row));
        if (!current)
            return cad::Status::failure(QStringLiteral("图层不存在"));
        layer = *current;
        for (cad::ObjectId id : doc.linetypes())
            loaded << doc.nameOf(id);
        return cad::Status::success();
    });
    if (!found)
        return;
    switch (column) {
    case ColorColumn: {
        cad::CadColor color = layer.color;
        // The chooser works on a local copy, and a cancelled one writes nothing.
        if (cad::chooseColor(this, true, &color))
            editLayer(row, [&color](cad::Layer &value) { value.color = color; });
        break;
    }
    case LinetypeColumn: {
        QString linetype = layer.linetype;
        if (cad::chooseLinetype(this, true, loaded, &linetype))
            editLayer(row, [&linetype](cad::Layer &value) { value.linetype = linetype; });
        break;
    }
    case LineweightColumn: {
        int lineweight = layer.lineweight;
        if (cad::chooseLineweight(this, true, &lineweight))
            editLayer(row, [lineweight](cad::Layer &value) { value.lineweight = lineweight; });
        break;
    }
    default:
        break;
    }
}

void LayerManagerDialog::newLayer() {
    cad::ObjectId created = cad::kNoObject;
    run([&created](cad::Document &doc) {
        cad::Layer layer;
        layer.name = freeLayerName(doc);
        return doc.addLayer(layer, &created);
    });
    QTableWidget *table = ui->tableWidget_layers;
    // run() has already reloaded the table, so the new layer has its row. After a refusal created
    // is still kNoObject and the loop does not start.
    for (int row = 0; created != cad::kNoObject && row < table->rowCount(); ++row) {
        if (layerAt(row) == created) {
            table->selectRow(row);
            table->editItem(table->item(row, NameColumn)); // a new layer is named next
        }
    }
}

void LayerManagerDialog::deleteLayer() {
    const int row = selectedRow();
    if (row < 0) {
        ui->label_message->setText(QStringLiteral("请先选择要删除的图层"));
        return;
    }
    // The id is read before run(), whose reload may rebuild the rows and give this number to
    // another layer.
    const cad::ObjectId id = layerAt(row);
    run([id](cad::Document &doc) { return doc.removeLayer(id); });
}

void LayerManagerDialog::setCurrent() {
    const int row = selectedRow();
    if (row < 0) {
        ui->label_message->setText(QStringLiteral("请先选择要置为当前的图层"));
        return;
    }
    const cad::ObjectId id = layerAt(row);
    // The current layer is set by name, which is looked up from the id inside the call so that it
    // is the document's present one.
    run([id](cad::Document &doc) { return doc.setCurrentLayer(doc.nameOf(id)); });
}
