// The open-from-cloud dialog as a whole: construction, the label tree, renaming and deleting
// labels, the refresh before each showing, and the open itself.
#include "openfromclouddialog.h"

#include "cloudfiledir.h"
#include "cloudnames.h"
#include "dbutils.h"
#include "dialogbusy.h"
#include "dialogseam.h"
#include "qprogressindicator.h"
#include "toolbarsbase.h"
#include "ui_openfromclouddialog.h"
#include "userinfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QScrollBar>
#include <QtConcurrent>

namespace {
const char *const kAllFiles = "全部文件";

// Label ids are kept as text in the item's user data; no item gives an empty text, which toInt
// turns into 0.
QString labelIdText(const QTreeWidgetItem *item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}
} // namespace

openFromCloudDialog::openFromCloudDialog(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseDialog(parent, std::move(getter)), ui(new Ui_openFromCloudDialog) {
    // setupUi also connects the on_object_signal slots by name, so renaming a widget or a slot
    // alone cuts its connection.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("打开云端文件"));
    LoadLabels();
    LoadFileTable();
    QTableWidget *table = ui->tableWidget_cloudfile;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setColumnHidden(2, true);
    if (QTableWidgetItem *header = table->horizontalHeaderItem(0)) {
        QFont font;
        font.setFamily(QStringLiteral("Helvetica"));
        header->setFont(font);
        header->setBackground(QColor(217, 217, 217));
        header->setForeground(Qt::black);
    }
    installCompleter();
}

openFromCloudDialog::~openFromCloudDialog() {
    delete ui;
}

// Without a window manager nothing places the dialog but itself, and Qt's own placing guesses a
// window frame (10 px off): each showing centres it on its window.
void openFromCloudDialog::showEvent(QShowEvent *event) {
    ToolBaseDialog::showEvent(event);
    if (QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
        placeCentredAt(over->frameGeometry().center());
}

// Appends to the tree, so a reload has to empty it first, as UpdateCloudDialog does. The labels
// come sorted by their id as text: 10 stands before 2.
void openFromCloudDialog::LoadLabels() {
    QMap<QString, QString> tags;
    {
        // The hold ends before the tree is filled. Under an outer hold it changes nothing:
        // DialogBusy restores the state it found.
        DialogBusy busy(this, m_busy);
        tags = DBUtils::getInstance()->listTags(g_userInfo.getOrgId(), g_userInfo.getCookie());
    }
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        // The default label's id is noted here because deleting another label moves its drawings
        // there; it stays -1 until such a label is listed.
        if (it.value() == tr("我的文件"))
            myFilesTagId = it.key().toInt();
        auto *item = new QTreeWidgetItem(ui->treeWidget_label);
        item->setText(0, it.value());
        item->setToolTip(0, it.value());
        item->setData(0, Qt::UserRole, it.key());
    }
    ui->treeWidget_label->setHeaderHidden(true);
    ui->tableWidget_cloudfile->horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar{background:#b6b6b6; width: 10px;}"
        "QScrollBar::handle{background:#dddddd;border:2px solid transparent;border-radius:5px;}"
        "QScrollBar::handle:hover{background:#aaaaaa;}"
        "QScrollBar::sub-line,QScrollBar::add-line{background:transparent;}"));
}

void openFromCloudDialog::UpdateCloudDialog() {
    qDebug() << "UpdateCloudDialog";
    // clear deletes the items, so the pointer to the current one is dropped before it can dangle.
    curLabelItem = nullptr;
    ui->treeWidget_label->clear();
    LoadLabels();
}

QString openFromCloudDialog::currentLabelName() const {
    return curLabelItem ? curLabelItem->text(0) : QString();
}

void openFromCloudDialog::on_treeWidget_label_currentItemChanged(QTreeWidgetItem *current,
                                                                 QTreeWidgetItem *) {
    if (!current)
        return;
    qDebug() << " curlabel" << current->text(0);
    const bool editable = current->text(0) != QLatin1String(kAllFiles);
    ui->toolButton_delLabel->setEnabled(editable);
    ui->toolButton_changelabelname->setEnabled(editable);
    // LoadFileTable only appends rows, so the previous label's go first. It also points
    // curLabelItem at the new item.
    ClearFileTable();
    LoadFileTable();
}

void openFromCloudDialog::on_toolButton_changelabelname_clicked() {
    if (m_busy)
        return;
    const QString newName = ToolBarsBase::instance()->GetInputText(tr("修改标签"), tr("请输入您的新标签名称"));
    if (newName.isEmpty())
        return;
    const QString current = currentLabelName();
    if (current.isEmpty() || !curLabelItem) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("请选择要重命名的标签！"));
        return;
    }
    if (current == tr("我的文件")) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("此标签为默认标签，不允许修改！"));
        return;
    }
    DialogBusy busy(this, m_busy);
    DBUtils *db = DBUtils::getInstance();
    // Only an absent name goes on to the update; an expired answer ends the renaming without a
    // message from here.
    switch (db->checkTagName(newName, g_userInfo.getOrgId(), g_userInfo.getCookie())) {
    case DBUtils::TagCheck::Exists:
        DialogSeam::critical(nullptr, tr("错误提示"), tr("已存在相同标签名"));
        return;
    case DBUtils::TagCheck::Expired:
        return;
    case DBUtils::TagCheck::Failed:
        DialogSeam::critical(nullptr, tr("错误提示"), tr("标签重命名失败！"));
        return;
    case DBUtils::TagCheck::Absent:
        break;
    }
    if (!db->updateTag(labelIdText(curLabelItem).toInt(), g_userInfo.getCookie(), QString(), newName, newName,
                       QString())) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("标签重命名失败！"));
        return;
    }
    // The tree and the position text change only after the backend has taken the name, so a
    // refusal leaves both as they were.
    curLabelItem->setText(0, newName);
    ui->label_curpos->setText(tr("当前位置：") + newName);
}

void openFromCloudDialog::on_toolButton_delLabel_clicked() {
    if (m_busy)
        return;
    QMessageBox box(QMessageBox::Information, tr("提示"),
                    tr("确定删除标签吗？此标签下的文件将会全部移动到“我的文件”里。"),
                    QMessageBox::Ok | QMessageBox::No);
    box.setDefaultButton(QMessageBox::NoButton);
    if (DialogSeam::exec(box) != QMessageBox::Ok)
        return;
    const QString current = currentLabelName();
    if (current == tr("我的文件")) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("此标签为默认标签，不允许删除！"));
        return;
    }
    if (!curLabelItem) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("请选择要删除的标签！"));
        return;
    }
    // The label goes only when every drawing in it has reached "我的文件": a label deleted
    // first would leave its drawings filed under a label that no longer exists.
    DialogBusy busy(this, m_busy);
    DBUtils *db = DBUtils::getInstance();
    const QString cookie = g_userInfo.getCookie();
    const int labelId = labelIdText(curLabelItem).toInt();
    QMap<int, FileParam> filed;
    // With the default label unknown (-1) or itself the one to delete, moved starts false: nothing
    // is listed or moved and the failure message follows.
    bool moved = myFilesTagId > 0 && myFilesTagId != labelId &&
                 db->listFiles(labelId, cookie, g_userInfo.getOrgId(), QString(), filed);
    // Stops at the first drawing that cannot be moved. If the third of five fails, two are already
    // in the default label and this label stays with the other three, so a second try lists just
    // those.
    for (auto it = filed.cbegin(); moved && it != filed.cend(); ++it)
        moved =
            db->updateFile(it.key(), QString(), QString(), -1, myFilesTagId, cookie, QString(), QString());
    if (!moved || !db->deleteTag(labelId, cookie)) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("标签删除失败！"));
        return;
    }
    QTreeWidgetItem *gone = curLabelItem;
    // Cleared before the delete, not after: deleting the current item can make another current,
    // and LoadFileTable then sets curLabelItem to that one.
    curLabelItem = nullptr;
    delete gone;
}

void openFromCloudDialog::on_toolButton_open_clicked() {
    if (m_busy)
        return;
    const int row = ui->tableWidget_cloudfile->currentRow();
    if (row < 0)
        return;
    FileParam record = recordAt(row);
    record.fileSource = 2;
    // The local copy gets a name of its own: the record's name is the user's and may hold
    // anything, a path included.
    const QString localPath = newLocalCopyPath(GetCloudFileDir());
    qDebug() << "open fparam" << record.fileSource << "path " << localPath << " osspath:" << record.filePath;

    DialogBusy busy(this, m_busy);
    auto *indicator = new QProgressIndicator(this);
    indicator->setColor(Qt::white);
    indicator->startAnimation();
    // The lambda holds copies of the record and the path, as it runs on a pool thread. With an
    // automatic connection a receiver in the window's thread gets the signal queued, so a finished
    // task then means that it was sent, not that the drawing is open.
    QFuture<int> task = QtConcurrent::run([this, record, localPath] {
        emit openOssFileSig(record, localPath);
        return 1;
    });
    // Events are handled in slices of up to 100 ms, which keeps the ring turning; DialogBusy keeps
    // clicks out meanwhile.
    while (!task.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    indicator->stopAnimation();
    // Deleted by hand, since the dialog may be shown again and would gather one ring per open.
    delete indicator;
    close();
}

void openFromCloudDialog::on_toolButton_close_clicked() {
    close();
}
