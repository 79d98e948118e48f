// The main window's cloud flows: saving the current drawing to the cloud (through the dialog, or
// straight back over its record for a cloud drawing), showing the open-from-cloud dialog, and
// the arrival of the drawing chosen there. Both requests need a signed-in user.
#include "mainframe.h"

#include "cloudfiledir.h"
#include "dialogseam.h"
#include "drawwidget.h"
#include "logininterfacewidgetfunction.h"
#include "openfromclouddialog.h"
#include "ossfilemanager.h"
#include "save2clouddialog.h"
#include "toolbarsbase.h"
#include "ui_mainframe.h"
#include "veduduwindow.h"
#include "workertask.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

void MainFrame::createCloudDialogs(const DrawWidgetGetter &getter) {
    _save2CloudDialog = new Save2CloudDialog(getter, this);
    _openFromCloudDialog = new openFromCloudDialog(getter, this);
    connect(_openFromCloudDialog, &openFromCloudDialog::openOssFileSig, this, &MainFrame::openOSSFileSlot);
    connect(_save2CloudDialog, SIGNAL(renameFileName(QString)), this, SLOT(renameCurTabText(QString)));
    connect(_openFromCloudDialog, SIGNAL(changeCloudfileName(QString, QString)), this,
            SLOT(renameCurTabText(QString, QString)));
}

bool MainFrame::signedInOrOffer() {
    if (LoginInterfaceWidgetFunction::instance()->getIsLogin())
        return true;
    if (ToolBarsBase::instance()->AskConfirm(tr("未登录状态"), tr("您需要先登录才能保存到云端哦~")))
        _titleBar->loginWidget()->showDlg();
    return false;
}

void MainFrame::ShowSave2CloudSlot() {
    if (!signedInOrOffer())
        return;
    DrawWidget *view = CurrentDrawWidget();
    if (!view)
        return;
    const FileParam record = view->GetFileParam();
    if (record.fileSource == 2) {
        _save2CloudDialog->updateOssFiletoCloud(record);
        return;
    }
    const QString tabText = ui->tabWidget->tabText(ui->tabWidget->currentIndex());
    _save2CloudDialog->InitLabels();
    _save2CloudDialog->SetFileName(tabText);
    _save2CloudDialog->exec();
}

void MainFrame::openCloudFileDialogSlot() {
    if (!signedInOrOffer())
        return;
    _openFromCloudDialog->UpdateCloudDialog();
    _openFromCloudDialog->exec();
}

void MainFrame::openOSSFileSlot(FileParam fparam, QString localpath) {
    qDebug() << "open fparam" << fparam.fileSource << " path:" << localpath;
    if (fparam.fileSource != 2)
        return;
    // Only a copy inside the cloudFile folder is written and removed here.
    if (!isCloudFileCopy(localpath)) {
        qWarning() << "openOSSFileSlot: refused a local path outside the cloudFile folder:" << localpath;
        return;
    }
    struct RemoveCopy {
        QString path;
        ~RemoveCopy() {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                qWarning() << "could not remove the downloaded copy" << path;
        }
    } copy{localpath};
    // On a worker behind the busy ring: a slow storage keeps the window painting, and the
    // transfer's deadline ends it.
    const QString key = fparam.filePath;
    const bool downloaded =
        runWithBusyRing(this, [key, localpath] { return OssFileManager::instance()->DownloadFile(key, localpath) ? 1 : 0; }) == 1;
    if (!downloaded) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件下载失败！"));
        return;
    }
    // The drawing lives on in the control; the record keeps no local folder, so a local save
    // asks for a path and a cloud save goes back over the record.
    fparam.fileFolder.clear();
    fparam.localFilePath.clear();
    DrawWidget *view = AddDrawTab(fparam);
    if (!view->openFileByPath(localpath))
        RemoveTab(ui->tabWidget->indexOf(view));
}
