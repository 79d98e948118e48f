// Opening and saving a drawing view's file. The control's slow call runs on a pool worker while
// the busy ring turns; the view decides the path and keeps its record in step with the file.
#include "drawwidget.h"

#include "dialogseam.h"
#include "drawingpath.h"
#include "qaxwidget.h"
#include "ui_drawwidget.h"
#include "workertask.h"
#include "zodivozlib.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

using ZoDivoZLib::ZoDivoZ;

namespace {
// The control's own words on its last open or save ("" when it had none).
QString lastFileMessage(QAxWidget *control) {
    return ZoDivoZ(control).LastFileMessage();
}

QString withDetail(const QString &text, const QString &detail) {
    return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
}
} // namespace

DrawWidget::Operation::Operation(DrawWidget &view) : m_view(view) {
    ++m_view._operations;
}

DrawWidget::Operation::~Operation() {
    if (--m_view._operations == 0 && m_view._releaseRequested)
        m_view.deleteLater(); // its callers are still on the stack: freed once they have returned
}

void DrawWidget::releaseWhenIdle() {
    if (_releaseRequested)
        return;
    _releaseRequested = true;
    hide();
    if (_operations == 0)
        deleteLater();
}

bool DrawWidget::runControlTask(const std::function<int()> &task, int *result) {
    // A queued signal handled while a task waits must not start a second call into the control.
    if (_taskRunning) {
        qWarning() << "DrawWidget: a file operation is already running";
        return false;
    }
    _taskRunning = true;
    *result = runWithBusyRing(this, task);
    _taskRunning = false;
    return true;
}

bool DrawWidget::openFileByPath(QString path) {
    const Operation operation(*this);
    QAxWidget *control = ui->axWidget;
    int opened = 0;
    if (!runControlTask(
            [control, path] {
                ZoDivoZ proxy(control);
                const bool ok = proxy.OpenDwgFile(path);
                proxy.ZoomAll();
                return ok ? 1 : 0;
            },
            &opened))
        return false;
    const QString message = lastFileMessage(control);
    if (!opened) {
        // The view shows no content of that file: a later save must never write over it.
        _fileParam.localFilePath.clear();
        qWarning() << "openFileByPath failed:" << path << message;
        DialogSeam::critical(
            nullptr, tr("错误"),
            withDetail(tr("无法打开文件“%1”。").arg(QDir::toNativeSeparators(path)), message));
        return false;
    }
    if (!message.isEmpty())
        qDebug() << "openFileByPath:" << path << message;
    return true;
}

bool DrawWidget::saveFile2Local() {
    const Operation operation(*this);
    qDebug() << "_fileParam.fileSource " << _fileParam.fileSource << _fileParam.fileName;
    const QString bound = boundDrawingPath(_fileParam);
    if (bound.isEmpty())
        return saveAs(tr("请选择要保存文件的路径"));
    return saveTo(bound, false);
}

bool DrawWidget::saveFileSaveAs() {
    const Operation operation(*this);
    return saveAs(tr("请选择要保存文件的路径"));
}

bool DrawWidget::saveAs(const QString &caption) {
    const QString filter = drawingSaveFilter();
    QString selectedFilter = filter.section(QStringLiteral(";;"), 0, 0);
    const QString chosen =
        DialogSeam::getSaveFileName(this, caption, saveDialogStart(_fileParam), filter, &selectedFilter);
    const QString path = completeSavePath(chosen, selectedFilter);
    if (path.isEmpty())
        return false;
    return saveTo(path, true);
}

bool DrawWidget::saveTo(const QString &path, bool asNewFile) {
    QAxWidget *control = ui->axWidget;
    int saved = 0;
    // A file chosen here becomes the control's own, as it becomes the record's: its later saves
    // clear the modified state, and a close or a termination knows the drawing is saved.
    const auto save = [control, path, asNewFile] {
        ZoDivoZ proxy(control);
        return (asNewFile ? proxy.SaveDwgFileAs(path) : proxy.SaveDwgFile(path)) ? 1 : 0;
    };
    if (!runControlTask(save, &saved))
        return false;
    if (!saved) {
        // The record keeps naming the file it named before: nothing was written to the new one.
        const QString reason = lastFileMessage(control);
        qWarning().noquote() << QStringLiteral("save failed: %1: %2").arg(path, reason);
        DialogSeam::critical(nullptr, tr("错误"), withDetail(tr("保存失败！"), reason));
        return false;
    }
    bindRecordToFile(_fileParam, path);
    _modified = false;
    DialogSeam::information(nullptr, tr("保存"), tr("保存成功！"));
    return true;
}
