// Saving a drawing view's drawing to the cloud: a copy into the program's temp folder, its
// upload on a pool worker, then the backend record. The record and the saved state change only
// when both the upload and the record succeeded; the temp copy goes on every path.
#include "drawwidget.h"

#include "cloudnames.h"
#include "cloudsaveservice.h"
#include "dialogseam.h"
#include "programdir.h"
#include "qaxwidget.h"
#include "ui_drawwidget.h"
#include "userinfo.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using ZoDivoZLib::ZoDivoZ;

namespace {
// What the upload task hands back: the object key, or the message that belongs to its failure.
struct UploadOutcome {
    QString key;
    QString title;
    QString text;
};

// Removes the temp copy when the save ends, whichever way it ends.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qWarning() << "could not remove the cloud save's temp copy" << path;
    }
};
} // namespace

bool DrawWidget::saveFile2OSS(QString &filenamme, int tagid, bool isCover) {
    const Operation operation(*this);
    if (_cloudSaveRunning) {
        // Filing the first save's record waits for the backend while input goes on. A second save
        // meanwhile would race it for the record and the saved state: it is refused.
        qWarning() << "cloud save refused: a cloud save of this drawing is still under way";
        DialogSeam::information(nullptr, tr("提示"),
                                tr("这张图纸正在保存到云端，请等这次保存结束后再保存。"));
        return false;
    }
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{_cloudSaveRunning};
    _cloudSaveRunning = true;
    filenamme = withDwgSuffix(filenamme);
    const CloudSaveService &service = cloudSaveService();
    const UserInfo user = g_userInfo;
    const QString folder = programDir() + QStringLiteral("/temp");
    const RemoveOnExit tempCopy{newLocalCopyPath(folder)};

    QAxWidget *control = ui->axWidget;
    UploadOutcome outcome;
    // The drawing's state the uploaded copy holds: only that state counts as saved afterwards.
    QString revision;
    int uploaded = 0;
    const bool ran =
        service.upload &&
        runControlTask(
            [&service, &outcome, &user, &revision, control, folder, path = tempCopy.path] {
                if (!QDir().mkpath(folder) || !ZoDivoZ(control).SaveDwgCopyRevision(path, revision)) {
                    qWarning().noquote() << QStringLiteral("cloud save: could not write the copy %1: %2")
                                                .arg(path, QDir(folder).exists() ? ZoDivoZ(control).LastFileMessage()
                                                                                 : QStringLiteral("its folder could not be made"));
                    return 0;
                }
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) {
                    outcome = {QString(), DrawWidget::tr("错误"), DrawWidget::tr("文件上传失败")};
                    return 0;
                }
                if (file.size() > kMaxCloudFileSize) {
                    qWarning().noquote() << QStringLiteral("文件大于10M");
                    outcome = {QString(), DrawWidget::tr("错误提示"), DrawWidget::tr("保存文件不能大于10M")};
                    return 0;
                }
                file.close();
                return service.upload(path, user, outcome.key) ? 1 : 0;
            },
            &uploaded);
    if (!ran || !uploaded) {
        if (!outcome.text.isEmpty())
            DialogSeam::critical(nullptr, outcome.title, outcome.text);
        qWarning().noquote() << QStringLiteral("文件上传云端失败！");
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件上传云端失败！"));
        return false;
    }

    FileParam record = _fileParam;
    record.userInfo = user;
    record.fileName = filenamme;
    record.fileType = QFileInfo(filenamme).suffix();
    record.filePath = outcome.key;
    bool filed = false;
    if (!isCover) {
        record.tagId = tagid;
        int id = -1;
        filed = service.addRecord && service.addRecord(record, id);
        if (filed)
            record.id = id;
    } else if (record.fileSource == 2 && record.id > 0) {
        // A drawing from the cloud goes back over its own record, in whatever label it is now.
        filed = service.updateRecord && service.updateRecord(record.id, -1, outcome.key, user.getCookie());
    } else {
        // The user agreed to overwrite the record of this name.
        int id = -1;
        filed = service.findRecordByName && service.findRecordByName(filenamme, user, id) && id > 0 &&
                service.updateRecord(id, tagid, outcome.key, user.getCookie());
        if (filed) {
            record.id = id;
            record.tagId = tagid;
        }
    }
    if (!filed) {
        qWarning().noquote() << QStringLiteral("数据库表新增数据失败！");
        DialogSeam::critical(nullptr, tr("错误提示"), tr("文件保存云端失败！"));
        return false;
    }
    record.fileSource = 2;
    _fileParam = record;
    // The uploaded copy is stored for good: the drawing is saved, unless it changed since the
    // copy was written (filing the record waits for the backend, and input goes on meanwhile):
    // such an edit is in no stored copy, and closing must still ask about it.
    if (ZoDivoZ(control).MarkSaved(revision))
        _modified = false;
    qDebug().noquote() << QStringLiteral("文件上传成功！");
    DialogSeam::information(nullptr, tr("提示"), tr("文件上传成功！"));
    return true;
}
