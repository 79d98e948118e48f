// The open-from-cloud dialog's file table: the listing of the current label, the name field's
// completion, and the row actions. Each row's buttons and menus hold their record's id and find
// their row by it, so an action always acts on the row it was started from.
#include "openfromclouddialog.h"

#include "dbutils.h"
#include "dialogbusy.h"
#include "dialogseam.h"
#include "ossfilemanager.h"
#include "toolbarsbase.h"
#include "ui_openfromclouddialog.h"
#include "userinfo.h"
#include "workertask.h"

#include <QCompleter>
#include <QDebug>
#include <QFileInfo>
#include <QMenu>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>

namespace {
const char *const kRowButtonStyle =
    "QToolButton{background:transparent;border:none;}"
    "QToolButton:hover{background:transparent;border:none;border-bottom:3px solid "
    "#7598db;}";
const char *const kMenuStyle = "QMenu{background:transparent;border:none;} "
                               "QMenu::item{background-color:#ffffff;color:#000000;} "
                               "QMenu::item:selected{background-color:#2D8DFA;color:#FFFFFF;} "
                               "QMenu::item:hover{background-color:#2D8DFA;color:#FFFFFF;}";

QToolButton *rowButton(const QString &text, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setStyleSheet(QString::fromLatin1(kRowButtonStyle));
    return button;
}
} // namespace

void openFromCloudDialog::installCompleter() {
    // The completer has a list model of its own, which refreshFileNames fills; matching anywhere
    // in the name lets "plan" find "floorplan.dwg".
    auto *completer = new QCompleter(new QStringListModel(this), this);
    completer->setFilterMode(Qt::MatchContains);
    ui->lineEdit_filename->setCompleter(completer);
}

void openFromCloudDialog::ClearFileTable() {
    // From the bottom up, so that a removal never shifts a row still to be visited. fileMap is
    // left as it is.
    for (int row = ui->tableWidget_cloudfile->rowCount() - 1; row >= 0; --row)
        ui->tableWidget_cloudfile->removeRow(row);
}

// Ids are visited in rising order and insert overwrites, so of two drawings with one name the
// higher id is kept: 4 and 9 both called a.dwg give 9.
void openFromCloudDialog::BuildNameIdMap() {
    nameIdMap.clear();
    for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it)
        nameIdMap.insert(it.value().fileName, it.key());
}

FileParam openFromCloudDialog::GetFileParam(int id) const {
    return fileMap.value(id);
}

// Reads the copy kept in the name cell, not fileMap, so a change to a record has to reach both. A
// row without that cell gives a default record.
FileParam openFromCloudDialog::recordAt(int row) const {
    const QTableWidgetItem *item = ui->tableWidget_cloudfile->item(row, 0);
    return item ? item->data(Qt::UserRole).value<FileParam>() : FileParam();
}

// Compares the id inside each stored record, so it must equal the fileMap key that the row's
// actions hold.
int openFromCloudDialog::rowOfRecord(int id) const {
    for (int row = 0; row < ui->tableWidget_cloudfile->rowCount(); ++row)
        if (recordAt(row).id == id)
            return row;
    return -1;
}

QMenu *openFromCloudDialog::labelsMenu(int recordId, const QMap<QString, QString> &labels) {
    auto *menu = new QMenu(ui->tableWidget_cloudfile);
    menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        QAction *action = menu->addAction(it.value());
        action->setData(it.key());
        const int labelId = it.key().toInt();
        connect(action, &QAction::triggered, this, [this, recordId, labelId] { moveRow(recordId, labelId); });
    }
    return menu;
}

void openFromCloudDialog::refreshFileNames() {
    BuildNameIdMap();
    fileNames = nameIdMap.keys();
    // During the constructor's first load no completer exists yet; the cast of a null model gives
    // null and the list is simply not passed on.
    if (auto *model = qobject_cast<QStringListModel *>(
            ui->lineEdit_filename->completer() ? ui->lineEdit_filename->completer()->model() : nullptr))
        model->setStringList(fileNames);
}

void openFromCloudDialog::forgetRecord(int recordId) {
    // Read before the entry leaves fileMap, as the name field is compared with it at the end.
    const QString name = fileMap.value(recordId).fileName;
    const int row = rowOfRecord(recordId);
    // Removing the row can already select another and, through the selection slot, change the name
    // field; the text compared below is then the new row's.
    if (row >= 0)
        ui->tableWidget_cloudfile->removeRow(row);
    fileMap.remove(recordId);
    refreshFileNames();
    // The name field offers only what this label still holds: the row now selected, or nothing.
    if (ui->lineEdit_filename->text() == name) {
        const QTableWidgetItem *current = ui->tableWidget_cloudfile->currentItem();
        const QTableWidgetItem *item = current ? ui->tableWidget_cloudfile->item(current->row(), 0) : nullptr;
        ui->lineEdit_filename->setText(item ? item->text() : QString());
    }
}

// Appends rows to whatever the table holds, so a caller showing another label clears it first. The
// listing fills fileMap, the name map and completion follow from it, then one row per record is
// built, and the widths are fitted last, when all content is in place.
void openFromCloudDialog::LoadFileTable() {
    curLabelItem = ui->treeWidget_label->currentItem();
    // Without a current label the listing asks for id 0.
    const int labelId = curLabelItem ? curLabelItem->data(0, Qt::UserRole).toString().toInt() : 0;
    ui->label_curpos->setText(tr("当前位置：") + (curLabelItem ? curLabelItem->text(0) : QString()));

    fileMap.clear();
    QMap<QString, QString> labels;
    {
        DialogBusy busy(this, m_busy);
        DBUtils *db = DBUtils::getInstance();
        db->listFiles(labelId, g_userInfo.getCookie(), g_userInfo.getOrgId(), QString(), fileMap);
        labels = db->listTags(g_userInfo.getOrgId(), g_userInfo.getCookie());
    }
    refreshFileNames();
    // The current label is no target for a move, so moveRow can drop the row after every success.
    labels.remove(QString::number(labelId));

    QTableWidget *table = ui->tableWidget_cloudfile;
    for (auto it = fileMap.cbegin(); it != fileMap.cend(); ++it) {
        const FileParam &record = it.value();
        const int id = it.key();
        QToolButton *download = rowButton(tr("下载"), table);
        QToolButton *rename = rowButton(tr("重命名"), table);
        QToolButton *more = rowButton(tr("更多"), table);
        auto *menu = new QMenu(table);
        menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
        QAction *remove = menu->addAction(tr("删除"));
        remove->setData(record.fileName);
        QAction *move = menu->addAction(tr("移动"));
        move->setData(record.fileName);
        move->setMenu(labelsMenu(id, labels));
        more->setMenu(menu);
        more->setContextMenuPolicy(Qt::NoContextMenu);
        more->setPopupMode(QToolButton::InstantPopup);

        const int row = table->rowCount();
        table->insertRow(row);
        auto *nameItem = new QTableWidgetItem(record.fileName);
        // The whole record travels with the name cell, where recordAt reads it back; rowOfRecord
        // depends on it too.
        nameItem->setData(Qt::UserRole, QVariant::fromValue(record));
        table->setItem(row, 0, nameItem);
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("/")));
        table->setItem(row, 2, new QTableWidgetItem(record.filePath));
        table->setItem(row, 3, new QTableWidgetItem(record.modifyTime));
        table->setCellWidget(row, 4, download);
        table->setCellWidget(row, 5, rename);
        table->setCellWidget(row, 6, more);
        table->setColumnHidden(2, true);
        qDebug() << "filename " << record.fileName;

        connect(remove, &QAction::triggered, this, [this, id] { deleteRow(id); });
        connect(download, &QToolButton::clicked, this, [this, id] { downloadRow(id); });
        connect(rename, &QToolButton::clicked, this, [this, id] { renameRow(id); });
    }
    if (table->rowCount() > 0) {
        table->selectRow(0);
        ui->lineEdit_filename->setText(table->item(0, 0)->text());
    }
    fitTableToColumns();
}

void openFromCloudDialog::fitTableToColumns() {
    // Every column as wide as its content, a very long name capped, and the table at least as
    // wide as its columns: names and dates whole and the row buttons reached without scrolling.
    const int kLongestName = 360;
    QTableWidget *table = ui->tableWidget_cloudfile;
    table->resizeColumnsToContents();
    // A name that needs 500 px gets 360; a narrower one keeps its own width.
    if (table->columnWidth(0) > kLongestName)
        table->setColumnWidth(0, kLongestName);
    // Starts with what surrounds the columns: both frame edges, the scroll bar and a visible row
    // header. With a frame of 1, a scroll bar of 15, no header and visible columns adding up to
    // 690, the width comes to 707.
    int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() +
                (table->verticalHeader()->isVisible() ? table->verticalHeader()->sizeHint().width() : 0);
    for (int column = 0; column < table->columnCount(); ++column)
        if (!table->isColumnHidden(column))
            width += table->columnWidth(column);
    // The minimum only grows: after a label that needed 900, one that needs 700 leaves it at 900.
    table->setMinimumWidth(qMax(table->minimumWidth(), width));
    growAboutCentre();
}

// A wider table widens the dialog, which would grow from its left edge: it grows about its centre
// instead, so a dialog centred on its window stays centred. A hidden dialog only takes its new
// size; showing it centres it.
void openFromCloudDialog::growAboutCentre() {
    // Taken before the layout runs, as the new size moves the centre.
    const QPoint centre = frameGeometry().center();
    // Activating applies the new minimum now instead of in a later event, so placeCentredAt
    // measures the grown frame.
    if (layout())
        layout()->activate();
    if (isVisible())
        placeCentredAt(centre);
}

// The frame centred at `centre`, kept on the screen where it fits.
void openFromCloudDialog::placeCentredAt(const QPoint &centre) {
    QRect frame = frameGeometry();
    frame.moveCenter(centre);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // area.right() is the last pixel inside, hence the + 1. On an area from 0 to 1919, an 800
        // wide frame wanted at 1300 goes to 1120. A frame of 2000 gives -80, which the outer qMax
        // lifts to 0, so its left edge stays in view; the next line does the same for the height.
        frame.moveLeft(qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height())));
    }
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft()); // a window's position is its frame's
}

void openFromCloudDialog::on_tableWidget_cloudfile_itemSelectionChanged() {
    QTableWidgetItem *current = ui->tableWidget_cloudfile->currentItem();
    if (!current)
        return;
    // Whatever column was clicked, the name comes from column 0 of its row.
    const QTableWidgetItem *name = ui->tableWidget_cloudfile->item(current->row(), 0);
    if (!name)
        return;
    qDebug() << " item changed" << current->text() << " item curlabel" << name->text();
    ui->lineEdit_filename->setText(name->text());
}

void openFromCloudDialog::on_tableWidget_cloudfile_itemChanged(QTableWidgetItem *item) {
    qDebug() << " item changed" << item->text();
}

void openFromCloudDialog::downloadRow(int recordId) {
    if (m_busy)
        return;
    const int row = rowOfRecord(recordId);
    if (row < 0)
        return;
    // A copy, as the row may go while the file dialog is open.
    const FileParam record = recordAt(row);
    qDebug() << " button press :" << record.fileName;
    // The name only proposes a file name; its folder parts are dropped.
    const QString target =
        ToolBarsBase::instance()->GetSaveDwgFileName(QFileInfo(record.fileName).fileName(), tr("保存至"));
    if (target.isEmpty())
        return;
    bool downloaded = false;
    {
        DialogBusy busy(this, m_busy);
        // On a worker behind the busy ring: a slow storage keeps the window painting, and the
        // transfer's deadline ends it.
        const QString key = record.filePath;
        // Only the two copied strings go to the worker, no widget and no member. Any result but 1
        // counts as a failed download.
        downloaded = runWithBusyRing(
            this, [key, target] { return OssFileManager::instance()->DownloadFile(key, target) ? 1 : 0; }) == 1;
    }
    if (downloaded)
        DialogSeam::information(nullptr, tr("提示"), tr("文件下载成功！"));
    else
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件下载失败！"));
}

void openFromCloudDialog::renameRow(int recordId) {
    if (m_busy)
        return;
    if (rowOfRecord(recordId) < 0)
        return;
    qDebug() << " data4 " << recordAt(rowOfRecord(recordId)).fileName;
    QString newName = ToolBarsBase::instance()->GetInputText(tr("重命名"), tr("文件重命名"));
    if (newName.isEmpty())
        return;
    // "plan" becomes "plan.dwg", while "plan.DWG" stays as typed. This comes before the clash
    // check, which must see the final name.
    if (!newName.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive))
        newName += QStringLiteral(".dwg");
    DialogBusy busy(this, m_busy);
    DBUtils *db = DBUtils::getInstance();
    // The same rule as the save's: a record of the organisation with exactly this name, whatever
    // its label. The drawing's own name is no clash: nothing changes.
    int holder = -1;
    if (db->findFileByName(newName, g_userInfo.getOrgId(), g_userInfo.getCookie(), holder) && holder > 0) {
        if (holder != recordId)
            DialogSeam::critical(nullptr, tr("错误提示"), tr("已存在相同文件名，请重新命名"));
        return;
    }
    // The row may have gone while the check waited.
    const int row = rowOfRecord(recordId);
    if (row < 0)
        return;
    FileParam record = recordAt(row);
    // Only the name is given a value; the label, the fifth argument, is -1, where moveRow passes
    // its target.
    if (!db->updateFile(recordId, QString(), QString(), -1, -1, g_userInfo.getCookie(), QString(), newName)) {
        DialogSeam::critical(nullptr, tr("错误提示"),
                             tr("文件重命名失败！请联系管理员查看服务器是否已启动！"));
        return;
    }
    const QString previous = record.fileName;
    // The stored object keeps its key: the hidden column and the record go on naming it.
    record.fileName = newName;
    // The record lives in fileMap and in the name cell, and both are replaced; refreshFileNames
    // reads fileMap and so has to follow it.
    fileMap[recordId] = record;
    refreshFileNames();
    QTableWidgetItem *item = ui->tableWidget_cloudfile->item(row, 0);
    item->setData(Qt::UserRole, QVariant::fromValue(record));
    item->setText(newName);
    fitTableToColumns();
    ui->lineEdit_filename->setText(newName);
    // Sent last, when table, map and name field all show the new name.
    emit changeCloudfileName(previous, newName);
}

void openFromCloudDialog::deleteRow(int recordId) {
    if (m_busy)
        return;
    if (rowOfRecord(recordId) < 0)
        return;
    qDebug() << " deleteButton :" << recordAt(rowOfRecord(recordId)).fileName;
    QMessageBox box(QMessageBox::Question, tr("提示"), tr("确定删除当前文件？删除的云端文件不可找回！"),
                    QMessageBox::NoButton);
    // Standard buttons with their own texts, so exec still returns the standard codes compared
    // below.
    box.addButton(QMessageBox::Ok)->setText(tr("确定"));
    box.addButton(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    if (DialogSeam::exec(box) != QMessageBox::Ok)
        return;
    bool deleted = false;
    {
        DialogBusy busy(this, m_busy);
        // Deletes through the backend client alone; no storage call is made here.
        deleted = DBUtils::getInstance()->deleteFile(recordId, g_userInfo.getCookie());
    }
    if (!deleted) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件删除失败！"));
        return;
    }
    forgetRecord(recordId);
}

void openFromCloudDialog::moveRow(int recordId, int labelId) {
    if (m_busy)
        return;
    qDebug() << "MoveFileLabels " << rowOfRecord(recordId);
    if (rowOfRecord(recordId) < 0)
        return;
    bool moved = false;
    {
        DialogBusy busy(this, m_busy);
        // Only the label changes; the name and the key go empty.
        moved = DBUtils::getInstance()->updateFile(recordId, QString(), QString(), -1, labelId,
                                                   g_userInfo.getCookie(), QString(), QString());
    }
    // On failure the row stays, and the move can be tried again.
    if (!moved) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件移动失败！"));
        return;
    }
    forgetRecord(recordId);
}
