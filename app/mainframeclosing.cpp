// Closing drawings and the window, with the question about unsaved changes, and saving from the
// window menu. A drawing's tab goes only when its drawing was saved or the user chose not to
// save it: a failed or cancelled save keeps the tab, and a close over several tabs stops there.
#include "mainframe.h"

#include "drawingpath.h"
#include "drawwidget.h"
#include "recoverycopy.h"
#include "save2clouddialog.h"
#include "savequestion.h"
#include "secondsclock.h"
#include "ui_mainframe.h"
#include "urllauncher.h"
#include "workertask.h"
#include "zodivozlib.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QTimer>
#include <QUrl>

using ZoDivoZLib::ZoDivoZ;

namespace {
void mark(const char *marker) {
    qDebug().noquote() << marker;
}

// How often an end on SIGTERM looks again whether a drawing's open or save has ended.
constexpr int kTerminationPollMs = 50;

void stopRunningCommand(ZoDivoZ &control) {
    QString name;
    if (control.IsRuningCommand(name))
        control.StopAllCommand();
}
} // namespace

MainFrame::TabOutcome MainFrame::closeDrawingTab(int index, CloseFlow flow) {
    DrawWidget *view = drawWidgetAt(index);
    if (!view)
        return TabOutcome::Kept;
    ZoDivoZ control(view->GetAxWidget());
    const auto removeViewTab = [this, view] { removeDrawTab(view); };

    if (!control.IsModifyed()) {
        // Nothing to lose: the tab goes without a question.
        struct UnmodifiedRule {
            CloseFlow flow;
            const char *marker; // the diagnostic line, or none
            bool stopsCommand;
        };
        static const UnmodifiedRule kRules[] = {
            {CloseFlow::Current, "Not Save Project!", false},
            {CloseFlow::TabButton, "Not Save Project2!", false},
            {CloseFlow::All, nullptr, true},
        };
        for (const UnmodifiedRule &rule : kRules) {
            if (rule.flow != flow)
                continue;
            if (rule.marker)
                mark(rule.marker);
            if (rule.stopsCommand)
                stopRunningCommand(control);
        }
        removeViewTab();
        return TabOutcome::Closed;
    }

    switch (askSaveBeforeClose()) {
    case CloseAnswer::Cancel:
        mark("Cancel Project!");
        return TabOutcome::Kept;
    case CloseAnswer::DontSave:
        stopRunningCommand(control);
        mark("Not Save Project!");
        removeViewTab();
        return TabOutcome::Closed;
    case CloseAnswer::Save:
        // The command ends before the drawing is written, so the file holds no half-made object.
        stopRunningCommand(control);
        if (!view->saveFile2Local())
            return TabOutcome::Kept;
        removeViewTab();
        return TabOutcome::Closed;
    }
    return TabOutcome::Kept;
}

bool MainFrame::closeAllDrawings() {
    for (int index = ui->tabWidget->count() - 1; index >= 0; --index)
        if (closeDrawingTab(index, CloseFlow::All) == TabOutcome::Kept)
            return false;
    return true;
}

void MainFrame::onCloseCurrentFile() {
    if (CurrentDrawWidget())
        closeDrawingTab(ui->tabWidget->currentIndex(), CloseFlow::Current);
}

void MainFrame::onTabCloseRequested(int index) {
    if (!_tabCloseDebounce.admits(currentEpochSecond()))
        return;
    if (!drawWidgetAt(index))
        return;
    closeDrawingTab(index, CloseFlow::TabButton);
    _tabCloseDebounce.handled(currentEpochSecond());
}

void MainFrame::CloseWindowSlot() {
    close();
}

void MainFrame::onCloseAllActionSlot() {
    CloseWindowSlot();
}

void MainFrame::closeEvent(QCloseEvent *event) {
    if (!closeAllDrawings()) {
        event->ignore();
        return;
    }
    event->accept();
    endRun(1);
}

bool MainFrame::closeForUpdate() {
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        // Its answer is still to come: closing under it would decide for the user.
        qDebug().noquote() << "close request refused: a dialog is open:" << dialog->windowTitle();
        return false;
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    qDebug() << "close request: an update is about to be installed";
    return close();
}

void MainFrame::endRun(int exitCode) {
    _runEndAsked = true;
    _runEnd(exitCode);
}

void MainFrame::endForTermination() {
    if (busyRingTasksRunning() > 0) {
        // A control is opening or saving on a worker and must not be called meanwhile; its
        // drawing is asked about once that has ended.
        if (!_terminationWaits)
            qDebug() << "told to end (SIGTERM): waiting for the drawing being opened or saved";
        _terminationWaits = true;
        QTimer::singleShot(kTerminationPollMs, this, &MainFrame::endForTermination);
        return;
    }
    qDebug() << "told to end (SIGTERM): unsaved drawings are kept in recovery copies";
    const QDateTime now = QDateTime::currentDateTime();
    for (int index = 0; index < ui->tabWidget->count(); ++index) {
        DrawWidget *view = drawWidgetAt(index);
        if (!view)
            continue;
        ZoDivoZ control(view->GetAxWidget());
        if (!control.IsModifyed())
            continue;
        stopRunningCommand(control);
        const QString tab = ui->tabWidget->tabText(index);
        const QString bound = boundDrawingPath(view->GetFileParam());
        // Beside its file when that folder takes it, as private as the drawing; else in the
        // user's documents, the user's alone.
        QString copy = bound.isEmpty() ? QString() : recoveryCopyPath(bound, tab, QString(), now);
        bool kept = !copy.isEmpty() && control.SaveDwgCopy(copy, bound);
        if (!kept && !copy.isEmpty())
            qWarning().noquote() << QStringLiteral("could not write the recovery copy %1: %2")
                                        .arg(copy, control.LastFileMessage());
        else if (!kept && !bound.isEmpty())
            qWarning().noquote() << QStringLiteral("no free recovery copy name beside %1").arg(bound);
        if (!kept) {
            const QString folder = recoveryFallbackFolder();
            copy = recoveryCopyPath(QString(), tab, folder, now);
            if (!QDir().mkpath(folder))
                qWarning().noquote() << QStringLiteral("could not make the recovery folder %1").arg(folder);
            else if (copy.isEmpty())
                qWarning().noquote() << QStringLiteral("no free recovery copy name in %1").arg(folder);
            else if (!(kept = control.SaveDwgCopy(copy)))
                qWarning().noquote() << QStringLiteral("could not write the recovery copy %1: %2")
                                            .arg(copy, control.LastFileMessage());
        }
        if (kept)
            qDebug().noquote() << QStringLiteral("kept the unsaved drawing “%1” in %2").arg(tab, copy);
        else
            qWarning().noquote() << QStringLiteral("could not keep the unsaved drawing “%1”").arg(tab);
    }
    hide();
    endRun(0);
}

void MainFrame::onSaveAllActionSlot() {
    for (int index = ui->tabWidget->count() - 1; index >= 0; --index) {
        qDebug().noquote() << QStringLiteral("save %1").arg(index);
        // A new drawing saved here shows its file's name on its tab, as after a title-bar save.
        if (DrawWidget *view = drawWidgetAt(index); view && view->saveFile2Local())
            nameTabAfterSave(view);
    }
}

void MainFrame::SaveCurrentAsk() {
    DrawWidget *view = CurrentDrawWidget();
    if (!view)
        return;
    switch (view->GetFileParam().fileSource) {
    case 1:
        view->saveFile2Local();
        break;
    case 2:
        _save2CloudDialog->updateOssFiletoCloud(view->GetFileParam());
        break;
    case 0:
        switch (askSaveNewDrawing()) {
        case NewDrawingSaveAnswer::Cancel:
            mark("Cancel Project!");
            break;
        case NewDrawingSaveAnswer::SaveLocal:
            if (view->saveFile2Local())
                nameTabAfterSave(view);
            break;
        case NewDrawingSaveAnswer::SaveCloud:
            // As from the title bar: the sign-in offer when nobody is signed in, and the dialog
            // with fresh labels and the tab's name, never with those of an earlier showing.
            ShowSave2CloudSlot();
            mark("Not Save Project!");
            break;
        }
        break;
    default:
        break;
    }
}

void MainFrame::OpenFileLocation() {
    DrawWidget *view = CurrentDrawWidget();
    if (!view)
        return;
    const QString folder = view->GetFileParam().fileFolder;
    if (folder.isEmpty())
        return;
    qDebug() << "path" << folder;
    UrlLauncher::openFolder(folder);
}
