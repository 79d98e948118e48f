/*
 * Lets the user give the current drawing a name and a label and sends it to the cloud through the
 * draw widget. InitLabels fills the buttons and the name-to-id map from the label service; a
 * pressed button goes through that map to set curLabelId, which saving requires. Saving looks for
 * a file of the same name first and asks before replacing it. The busy flag m_busy is shared by
 * the label loading, saving and label adding steps.
 */
#include "save2clouddialog.h"

#include "arraybuttongroupwidget.h"
#include "cloudnames.h"
#include "dbutils.h"
#include "dialogbusy.h"
#include "dialogseam.h"
#include "drawwidget.h"
#include "credentialtext.h"
#include "toolbarsbase.h"
#include "ui_save2clouddialog.h"
#include "userinfo.h"

#include <QDebug>
#include <QInputDialog>
#include <QPushButton>

namespace {
// Compared with the number of buttons before the user is asked for a name: at 29 a 30th label can
// still be added, at 30 the request is refused.
constexpr int kMaxLabels = 30;
}

Save2CloudDialog::Save2CloudDialog(DrawWidgetGetter getter, QWidget *parent)
    : ToolBaseDialog(parent, std::move(getter)), ui(new Ui_Save2CloudDialog) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("保存到云端"));
    qsCurLabel = tr("我的文件");
    labelGroup = new ArrayButtonGroupWidget(this);
    labelGroup->setGeometry(32, 50, 514, 188);
    labelGroup->SetAreaGeometry(32, 50, 514, 188);
    labelGroup->SetLayoutParams(25, 20, 5, 12, 20, 78, 24);
    connect(labelGroup, &ArrayButtonGroupWidget::buttonSelectedChangedSig, this,
            &Save2CloudDialog::buttonSelectedChangedSlot);
    // A negative id means that no label is chosen. Saving tests this id and not qsCurLabel, so the
    // text set above does not count as a choice.
    curLabelId = -1;
}

// The Ui object has no Qt parent and must be deleted by hand, while labelGroup is a child of the
// dialog and goes with it.
Save2CloudDialog::~Save2CloudDialog() {
    delete ui;
}

void Save2CloudDialog::InitLabels() {
    const QString org = g_userInfo.getOrgId();
    const QString cookie = g_userInfo.getCookie();
    const QString tenant = g_userInfo.getTenantId();
    DBUtils *db = DBUtils::getInstance();
    DialogBusy busy(this, m_busy);
    switch (db->checkTagName(tr("我的文件"), org, cookie)) {
    case DBUtils::TagCheck::Absent:
        // QT_TR_NOOP only marks the literals for translation; tr(name) does the lookup at run
        // time, so the labels are stored in the user's language.
        for (const char *name : {QT_TR_NOOP("我的文件"), QT_TR_NOOP("学习"), QT_TR_NOOP("工作")})
            db->addTag(org, tr(name), tenant, cookie);
        break;
    case DBUtils::TagCheck::Exists:
        break;
    case DBUtils::TagCheck::Failed:
    case DBUtils::TagCheck::Expired:
        // Unknown whether the user has labels: keep what is shown, create nothing.
        return;
    }
    labelGroup->ClearButtons();
    labelIds.clear();
    // The map runs from id text to label name and is ordered by that text, so "10" comes before
    // "9" and the buttons follow that order.
    const QMap<QString, QString> tags = db->listTags(org, cookie);
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        labelGroup->AddButton(it.value());
        labelGroup->setGeometry(32, 50, 514, 188);
        // Turns the pair round for lookups by name: an entry "7" with the name "工作" gives
        // labelIds["工作"] = 7.
        labelIds[it.value()] = it.key().toInt();
    }
}

void Save2CloudDialog::SetFileName(QString name) {
    ui->lineEdit_name->setText(name);
}

// On a miss id is left as it was. buttonSelectedChangedSlot relies on this when it passes
// curLabelId itself: an unknown name keeps the label chosen before.
bool Save2CloudDialog::GetLabelId(const QString &name, int &id) const {
    const auto found = labelIds.constFind(name);
    if (found == labelIds.constEnd())
        return false;
    id = found.value();
    return true;
}

void Save2CloudDialog::buttonSelectedChangedSlot(QString qscurText) {
    qsCurLabel = qscurText;
    if (GetLabelId(qscurText, curLabelId))
        ui->lineEdit->setText(qscurText);
}

void Save2CloudDialog::on_pushButton_save_clicked() {
    if (m_busy)
        return;
    QString name = ui->lineEdit_name->text();
    // Emitted before the suffix is added and before the label check, so listeners hear of the name
    // even when the save then stops.
    emit renameFileName(name);
    name = withDwgSuffix(name);
    const QString org = g_userInfo.getOrgId();
    const QString cookie = g_userInfo.getCookie();
    if (curLabelId < 0) {
        ToolBarsBase::instance()->ShowWarning(tr("提示"), tr("请选择文件所保存的标签！"));
        return;
    }
    bool exists = false;
    {
        DialogBusy busy(this, m_busy);
        int id = -1;
        // Both conditions are needed: id starts at -1, so a hit counts only when the lookup also
        // delivered a positive id. The block ends the busy object before the question box opens.
        exists = DBUtils::getInstance()->findFileByName(name, org, cookie, id) && id > 0;
    }
    if (exists) {
        QMessageBox box(QMessageBox::Question, tr("提示"), tr("云端已存在同名文件，点击“确定”继续则会覆盖!"),
                        QMessageBox::NoButton);
        // The box is created without buttons because addButton returns the new button, whose text
        // can then be replaced. With a Cancel button present, Escape also answers Cancel.
        box.addButton(QMessageBox::Ok)->setText(tr("确定"));
        box.addButton(QMessageBox::Cancel)->setText(tr("取消"));
        box.setDefaultButton(QMessageBox::Ok);
        if (DialogSeam::exec(box) == QMessageBox::Cancel)
            return;
    }
    {
        DialogBusy busy(this, m_busy);
        const int label = curLabelId;
        // The flag tells the draw widget whether a file of that name was found; it is true here
        // only after the user agreed to overwrite.
        callDrawWidget([&name, label, exists](DrawWidget *view) { view->saveFile2OSS(name, label, exists); });
    }
    close();
}

void Save2CloudDialog::on_pushButton_cancel_clicked() {
    close();
}

void Save2CloudDialog::on_toolButton_addlabel_clicked() {
    if (m_busy)
        return;
    if (labelGroup->ButtonCount() >= kMaxLabels) {
        ToolBarsBase::instance()->ShowWarning(tr("标签数量达到上限"), tr("标签最多创建30个！"));
        return;
    }
    const QString org = g_userInfo.getOrgId();
    const QString cookie = g_userInfo.getCookie();
    const QString tenant = g_userInfo.getTenantId();
    QInputDialog input(this);
    input.setWindowTitle(tr("添加标签"));
    input.setLabelText(tr("标签名："));
    input.setOkButtonText(tr("确定"));
    input.setCancelButtonText(tr("取消"));
    const bool accepted = input.exec() == QDialog::Accepted;
    const QString text = input.textValue();
    if (!accepted || text.isEmpty())
        return;
    DialogBusy busy(this, m_busy);
    DBUtils *db = DBUtils::getInstance();
    switch (db->checkTagName(text, org, cookie)) {
    case DBUtils::TagCheck::Exists:
        DialogSeam::critical(nullptr, tr("错误提示"), tr("已经存在同名标签！"));
        return;
    case DBUtils::TagCheck::Expired:
        return;
    case DBUtils::TagCheck::Absent:
    // A failed check does not stop the user's request here, unlike in InitLabels; the result of
    // addTag decides instead.
    case DBUtils::TagCheck::Failed:
        break;
    }
    qDebug().noquote() << QStringLiteral("添加标签:orgid=") + org + QStringLiteral(",text=") + text +
                              QStringLiteral(",tendid=") + tenant + QStringLiteral(",cookie=") +
                              redactSecret(cookie);
    const int id = db->addTag(org, text, tenant, cookie);
    if (id == 0) {
        qWarning().noquote() << QStringLiteral("添加标签失败！");
        DialogSeam::critical(nullptr, tr("错误提示"), tr("添加标签失败！"));
        return;
    }
    // Map and buttons must grow together: without the map entry, pressing the new button would
    // find no id and leave the earlier label selected.
    labelIds[text] = id;
    labelGroup->AddButton(text);
}

void Save2CloudDialog::updateOssFiletoCloud(FileParam record) {
    qDebug() << "updateOssFiletoCloud";
    QString name = withDwgSuffix(record.fileName);
    // Label and name come from the record, not from the dialog's fields, and the fixed true stands
    // where the save button passes its exists flag.
    callDrawWidget([&name, &record](DrawWidget *view) { view->saveFile2OSS(name, record.tagId, true); });
}
