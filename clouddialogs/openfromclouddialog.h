#pragma once

#include "fileparam.h"
#include "toolbasedialog.h"

#include <QMap>
#include <QString>
#include <QStringList>

class QMenu;
class QTableWidgetItem;
class QTreeWidgetItem;
class Ui_openFromCloudDialog;

// The modal window in which a signed-in user browses the cloud drawings by label and opens one:
// the label tree on the left (rename, delete), the current label's drawings on the right with
// per-row download, rename, delete and move, the name field with completion, "打开" and "取消".
// Every row action acts on its own row's record. The chosen drawing is handed to the main window
// with openOssFileSig, which downloads and opens it.
class openFromCloudDialog : public ToolBaseDialog {
    Q_OBJECT
  public:
    openFromCloudDialog(DrawWidgetGetter getter, QWidget *parent);
    ~openFromCloudDialog() override;

    // Empties the label tree and lists the labels again; the table is reloaded when a label
    // becomes current.
    void UpdateCloudDialog();
    int myFilesLabelId() const { return myFilesTagId; }

  signals:
    // Emitted once per open from a pool worker: the record (source 2, filePath its object key)
    // and a new local path inside the cloudFile folder.
    void openOssFileSig(FileParam fparam, QString localpath);
    void changeCloudfileName(QString preName, QString newName);

  protected:
    void showEvent(QShowEvent *event) override;

  public slots:
    void on_treeWidget_label_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_tableWidget_cloudfile_itemChanged(QTableWidgetItem *item);
    void on_tableWidget_cloudfile_itemSelectionChanged();
    void on_toolButton_open_clicked();
    void on_toolButton_close_clicked();
    void on_toolButton_changelabelname_clicked();
    void on_toolButton_delLabel_clicked();

  private:
    void LoadLabels();
    void LoadFileTable();
    void ClearFileTable();
    void BuildNameIdMap();
    // The name map and the name field's completion made again from the listing.
    void refreshFileNames();
    // A record that left this label (moved or deleted): its row, its name and, when the name
    // field shows it, the field's text go.
    void forgetRecord(int recordId);
    FileParam GetFileParam(int id) const;
    // The row that shows record `id` now, or -1 when it is gone.
    int rowOfRecord(int id) const;
    FileParam recordAt(int row) const;
    QString currentLabelName() const;
    QMenu *labelsMenu(int recordId, const QMap<QString, QString> &labels);
    void downloadRow(int recordId);
    void renameRow(int recordId);
    void deleteRow(int recordId);
    void moveRow(int recordId, int labelId);
    void installCompleter();
    void fitTableToColumns();
    void growAboutCentre();
    void placeCentredAt(const QPoint &centre);

    Ui_openFromCloudDialog *ui;
    QMap<int, FileParam> fileMap;
    QMap<QString, int> nameIdMap;
    QStringList fileNames;
    QTreeWidgetItem *curLabelItem = nullptr;
    int myFilesTagId = -1;
    bool m_busy = false;
};
