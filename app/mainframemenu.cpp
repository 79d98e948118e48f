// The main window's context menu.
#include "mainframe.h"
#include "menustyle.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QMenu>

// The menu is built here and kept as a child of the window; contextMenuEvent uses the pointer
// without a check, so this must run before the first context menu event.
void MainFrame::CreateContextMenus() {
    struct Entry {
        const char *text;
        void (MainFrame::*action)();
    };
    // QT_TR_NOOP only marks a text for extraction; the lookup is tr(entry.text) in the loop, so a
    // translator must be installed before this runs.
    static const Entry kWindowMenu[] = {
        {QT_TR_NOOP("新建"), nullptr}, // logs first, below
        {QT_TR_NOOP("打开"), &MainFrame::openLocalFileSlot},
        {QT_TR_NOOP("保存当前"), &MainFrame::SaveCurrentAsk},
        {QT_TR_NOOP("全部保存"), &MainFrame::onSaveAllActionSlot},
        {QT_TR_NOOP("关闭当前"), &MainFrame::onCloseCurrentFile},
        {QT_TR_NOOP("全部关闭"), &MainFrame::onCloseAllActionSlot},
        {QT_TR_NOOP("打开当前文件所在路径"), &MainFrame::OpenFileLocation},
    };
    _windowMenu = new QMenu(this);
    _windowMenu->setStyleSheet(MenuStyle::light());
    for (const Entry &entry : kWindowMenu) {
        QAction *action = _windowMenu->addAction(tr(entry.text));
        // A null action marks the entry served by the lambda below; without the continue, every
        // entry would also create a new drawing.
        if (entry.action) {
            connect(action, &QAction::triggered, this, entry.action);
            continue;
        }
        connect(action, &QAction::triggered, this, [this] {
            qDebug() << "new ";
            OnCreateNewFileSlot();
        });
    }
}

void MainFrame::contextMenuEvent(QContextMenuEvent *event) {
    _windowMenu->popup(QCursor::pos());
    event->accept();
}
