// The main window's tabs: adding and naming them, the current tab, opening local files.
#include "mainframe.h"

#include "dialogseam.h"
#include "drawingpath.h"
#include "drawwidget.h"
#include "tabtext.h"
#include "ui_mainframe.h"
#include "zodivozlib.h"

#include <QDebug>
#include <QFileInfo>

using ZoDivoZLib::ZoDivoZ;

DrawWidget *MainFrame::AddDrawTab(FileParam fileParam) {
    // Every tab added counts, an opened file's too: numbers of new drawings may skip.
    QString name = newDrawingName(++_drawingCounter);
    if (fileParam.fileSource != 0) {
        qDebug() << "filename";
        name = fileParam.fileName;
    } else {
        // The view knows its new drawing by the tab's name.
        fileParam.fileName = name;
    }
    auto *view = new DrawWidget(fileParam, this);
    connectViewToRibbon(view);
    const int index = ui->tabWidget->addTab(view, tabTextForName(name));
    ui->tabWidget->setCurrentIndex(index);
    return view;
}

DrawWidget *MainFrame::CurrentDrawWidget() const {
    return qobject_cast<DrawWidget *>(ui->tabWidget->currentWidget());
}

DrawWidget *MainFrame::drawWidgetAt(int index) const {
    return qobject_cast<DrawWidget *>(ui->tabWidget->widget(index));
}

void MainFrame::RemoveTab(int index) {
    if (DrawWidget *view = drawWidgetAt(index))
        removeDrawTab(view);
    else
        ui->tabWidget->removeTab(index);
}

void MainFrame::removeDrawTab(DrawWidget *view) {
    const int index = ui->tabWidget->indexOf(view);
    if (index >= 0)
        ui->tabWidget->removeTab(index);
    // Its reports no longer concern the panels, and a closed drawing is never shown again: the
    // view goes with its control and its drawing (after an open or save of its own under way).
    disconnect(view, nullptr, this, nullptr);
    view->releaseWhenIdle();
}

void MainFrame::OnCreateNewFileSlot() {
    FileParam record;
    record.fileSource = 0;
    AddDrawTab(record);
}

void MainFrame::openLocalFileSlot() {
    const QString path = DialogSeam::getOpenFileName(this, tr("选择文件"), QString(),
                                                     drawingOpenFilter());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    AddDrawTab(localDrawingRecord(path))->openFileByPath(path);
}

void MainFrame::OnCurrentTabChanged() {
    // The layer and selection helpers act on the control that is current.
    if (DrawWidget *view = CurrentDrawWidget())
        ZoDivoZ(view->GetAxWidget()).MakeCurrentOcx();
    refreshRibbonPanels();
}

void MainFrame::renameCurTabText(QString newname) {
    qDebug().noquote() << "renameCurTabText " + newname;
    const QString text = tabTextForName(newname);
    const int current = ui->tabWidget->currentIndex();
    if (!text.isEmpty() && current >= 0)
        ui->tabWidget->setTabText(current, text);
}

void MainFrame::renameCurTabText(QString previousname, QString Newname) {
    qDebug().noquote() << "renameCurTabText previousname" + previousname << "Newname " + Newname
                       << "cnt " + QString::number(ui->tabWidget->count());
    const QString previous = tabTextForName(previousname);
    const QString next = tabTextForName(Newname);
    if (previous.isEmpty() || next.isEmpty())
        return;
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (ui->tabWidget->tabText(i) == previous) {
            ui->tabWidget->setTabText(i, next);
            qDebug() << "previousname 2";
            return;
        }
    }
}

void MainFrame::UpdateTabName() {
    if (DrawWidget *view = CurrentDrawWidget())
        nameTabAfterSave(view);
}

void MainFrame::nameTabAfterSave(DrawWidget *view) {
    const int index = ui->tabWidget->indexOf(view);
    if (index >= 0)
        ui->tabWidget->setTabText(index, view->GetFileParam().fileName);
}
