// Drawings from outside the main window: files dropped on it and paths handed over by a later
// start of the program. Both open like the open dialog: a local record, a new tab, the open.
#include "mainframe.h"

#include "codepage.h"
#include "drawingpath.h"
#include "drawwidget.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

void MainFrame::openOutsideFile(const QString &path) {
    // The record follows the drawing view's rule: a file that is no drawing is not bound, so
    // no save ever writes drawing data over it.
    AddDrawTab(localDrawingRecord(path))->openFileByPath(path);
}

void MainFrame::dragEnterEvent(QDragEnterEvent *event) {
    // Qt counts a list of URLs as text, so dragged files are accepted too.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainFrame::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (!data->hasText())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return;
    // Only the first dropped file opens; one that is not a local file opens nothing.
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has finished: the open waits for the engine in a local event loop,
    // which must not hold the dragging program inside its drop.
    QMetaObject::invokeMethod(
        this, [this, path] { openOutsideFile(path); }, Qt::QueuedConnection);
}

void MainFrame::openHandedOverPath(const QByteArray &localPath) {
    // The whole path as sent: a folder named "x.dwg" or another suffix must not cut it short.
    const QString path = fromLocal8Bit(localPath);
    if (path.isEmpty())
        return;
    // Back from the task bar in the state it had, maximised or not.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    qDebug().noquote() << "other exe send massege:" + path;
    openOutsideFile(path);
}
