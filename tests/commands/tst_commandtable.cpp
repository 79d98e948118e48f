// The command table against the engine and the program:
// - every name of the table runs in the engine (or is refused as one only the program's own menus
//   run), or it is one the README lists as not run, with the reason, and each listed name does answer
//   on the command line that this engine does not run it;
// - every command a button, drop-down page or menu of the assembled program sends runs. The list is
//   not written down here: the main window is built as the program builds it and every button,
//   split-button variant and menu entry it offers is pressed, with the command strings the engine
//   receives read back from the container's record. A name still refused must be one the README
//   lists as waiting to be built; a name the README says no button sends must not be sent;
// - no button a user sees does nothing: each press reaches the engine or opens a window, but for
//   the panels' captions, which are labels.
#include "axcallobserver.h"
#include "commanddispatcher.h"
#include "commandnames.h"
#include "dialogseam.h"
#include "drawcontrol.h"
#include "drawwidget.h"
#include "enginemodule.h"
#include "horizontalmenubutton.h"
#include "mainframe.h"
#include "testprogramdir.h"
#include "toolbasewidget.h"
#include "veduduwindow.h"
#include "verticalmenubutton.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {

// What the README says of a name no button of the program sends.
const char kNoButton[] = "no button of the program sends it";

// The README's table of commands not run: rows "| `name` | reason |" of "## What it does not do".
QMap<QString, QString> namesListedAsNotRun(QString *error) {
    QFile readme(QStringLiteral(README_PATH));
    if (!readme.open(QIODevice::ReadOnly)) {
        *error = readme.errorString();
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const int section = text.indexOf(QStringLiteral("\n## What it does not do"));
    const int next = text.indexOf(QStringLiteral("\n## "), section + 1);
    if (section < 0) {
        *error = QStringLiteral("no section \"What it does not do\"");
        return {};
    }
    QMap<QString, QString> listed;
    const QRegularExpression row(QStringLiteral("^\\|\\s*`([^`]+)`\\s*\\|\\s*(.*?)\\s*\\|\\s*$"),
                                 QRegularExpression::MultilineOption);
    auto it = row.globalMatch(text.mid(section, next < 0 ? -1 : next - section));
    while (it.hasNext()) {
        const auto match = it.next();
        listed.insert(match.captured(1), match.captured(2));
    }
    return listed;
}

// One way the user starts something: where it is, as a user would name it, and the press; `seen`
// says whether a user can reach it then (a button the program hid, or on a page it hid, cannot be).
struct Press {
    QString where;
    std::function<void()> press;
    std::function<bool()> seen = [] { return true; };
};

// Whether a user can reach the widget: nothing between it and its window is hidden, a drop-down
// page counting as shown (its menu shows it) and a dialog as reachable (the program shows it when asked).
bool reachable(const QWidget *widget) {
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QMenu *>(w) || qobject_cast<const QDialog *>(w))
            return true;
        if (w->isHidden() && !qobject_cast<const QMenu *>(w->parentWidget()))
            return false;
    }
    return true;
}

// What the engine received for one press.
struct Received {
    QString where;
    QString text; // a command string, or "toggle NAME" for a drawing aid
    bool taken = false;
};

// The captions along the bottom of panels without a drop-down: labels drawn as buttons, which run
// nothing by design.
const char *const kCaptions[] = {"PieceToolBar > 块", "LayerToolBar > 图层", "AttributeToolBar > 特性"};

bool isCaption(const QString &where) {
    for (const char *caption : kCaptions) {
        if (where == QString::fromUtf8(caption))
            return true;
    }
    return false;
}

// Buttons of the title bar that act on the window, the account or a web page, never on a drawing:
// pressing them in a test would close or hide the window, sign out or start a browser.
const char *const kWindowButtons[] = {"toolButton_close", "toolButton_minimize", "toolButton_maximize",
                                      "toolButton_login_register", "toolButton_userState", "pushButton_help"};

bool isWindowButton(const QObject *button) {
    for (const char *name : kWindowButtons) {
        if (button->objectName() == QLatin1String(name))
            return true;
    }
    return false;
}

QString caption(const QAbstractButton *button) {
    if (!button->text().isEmpty())
        return button->text();
    if (!button->toolTip().isEmpty())
        return button->toolTip().section(QLatin1Char('\n'), 0, 0);
    return button->objectName();
}

QWidget *splitExecutePart(QWidget *split) {
    for (QToolButton *part : split->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!part->menu())
            return part;
    }
    return nullptr;
}

// A click on a button that an earlier press may have taken away (a press that opens a drawing
// rebuilds the widgets that show it): a button gone is skipped.
std::function<void()> pressOf(QAbstractButton *button) {
    return [button = QPointer<QAbstractButton>(button)] {
        if (button)
            button->click();
    };
}

std::function<bool()> seenOf(QWidget *widget) {
    return [widget = QPointer<QWidget>(widget)] { return widget && reachable(widget); };
}

// Every entry of a menu and its sub-menus (pages shown in a menu are surfaces of their own).
void addMenuEntries(QMenu *menu, const QString &where, QVector<Press> *presses) {
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
            continue;
        if (action->menu()) {
            addMenuEntries(action->menu(), where + QStringLiteral(" > ") + action->text(), presses);
            continue;
        }
        presses->append({where + QStringLiteral(" > ") + action->text(), [action = QPointer<QAction>(action)] {
                             if (action)
                                 action->trigger();
                         }});
    }
}

// A ribbon panel or drop-down page: every button shown in it, and every variant of its split buttons
// (chosen, then the execute part clicked).
void addSurface(ToolBaseWidget *surface, QVector<Press> *presses) {
    const QString name = surface->metaObject()->className();
    QSet<QWidget *> splitParts;
    for (QWidget *split : surface->findChildren<QWidget *>()) {
        if (!qobject_cast<HorizontalMenuButton *>(split) && !qobject_cast<VerticalMenuButton *>(split))
            continue;
        for (QToolButton *part : split->findChildren<QToolButton *>())
            splitParts.insert(part);
        if (!split->isVisibleTo(surface))
            continue;
        QWidget *execute = splitExecutePart(split);
        QMenu *variants = split->findChild<QMenu *>();
        if (!execute || !variants)
            continue;
        for (QAction *variant : variants->actions()) {
            if (variant->isSeparator())
                continue;
            presses->append({QStringLiteral("%1 > %2").arg(name, variant->text()),
                             [split = QPointer<QWidget>(split), variant = QPointer<QAction>(variant)] {
                                 if (!split || !variant)
                                     return;
                                 variant->trigger();
                                 if (auto *part = qobject_cast<QToolButton *>(splitExecutePart(split)))
                                     part->click();
                             },
                             seenOf(split)});
        }
    }
    for (QAbstractButton *button : surface->findChildren<QAbstractButton *>()) {
        auto *tool = qobject_cast<QToolButton *>(button);
        if (splitParts.contains(button) || !button->isVisibleTo(surface) || (tool && tool->menu()))
            continue;
        // A button placed outside its surface is never seen (a page shows only its top strip).
        if (!surface->rect().intersects(QRect(button->mapTo(surface, QPoint()), button->size())))
            continue;
        presses->append({QStringLiteral("%1 > %2").arg(name, caption(button)), pressOf(button), seenOf(button)});
    }
}

// Everything the assembled main window offers to press, but for the window's own buttons and its
// context menu, which acts on tabs and files only.
QVector<Press> everyPress(MainFrame &window) {
    QVector<Press> presses;
    auto *bar = window.findChild<VedUDUWindow *>();
    for (ToolBaseWidget *surface : window.findChildren<ToolBaseWidget *>()) {
        if (surface != bar)
            addSurface(surface, &presses);
    }
    // The title bar: its menus, the hidden markup menu too, and its plain buttons.
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        if (isWindowButton(button))
            continue;
        auto *tool = qobject_cast<QToolButton *>(button);
        if (tool && tool->menu())
            addMenuEntries(tool->menu(), QStringLiteral("标题栏 > ") + caption(button), &presses);
        else if (!button->isHidden())
            presses.append({QStringLiteral("标题栏 > ") + caption(button), pressOf(button)});
    }
    // The drawing aids under the current drawing.
    if (DrawWidget *view = window.CurrentDrawWidget()) {
        for (QToolButton *button : view->findChildren<QToolButton *>()) {
            if (!button->isHidden() && !button->menu())
                presses.append({QStringLiteral("状态栏 > ") + caption(button), pressOf(button)});
        }
    }
    return presses;
}

// Closes whatever a press opened and waits for: menus, dialogs, message boxes. It acts inside
// their own event loops, so no press holds the test up. It counts the windows and dialogs shown.
class Dismisser : public QObject {
  public:
    Dismisser() {
        qApp->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { dismiss(); });
        m_timer.start(30);
        DialogSeam::setMessageHandler([this](const DialogSeam::MessageRequest &request) {
            ++m_seen;
            return request.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        });
        const auto cancel = [this](const QString &, const QString &, const QString &) {
            ++m_seen;
            return QString();
        };
        DialogSeam::setOpenFileHandler(cancel);
        DialogSeam::setSaveFileHandler(cancel);
    }
    // The windows shown so far: a press that opened one did something the user sees.
    int seen() const {
        return m_seen + (QApplication::activePopupWidget() || QApplication::activeModalWidget() ? 1 : 0);
    }
    void dismiss() {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            ++m_seen;
            popup->close();
        } else if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++m_seen;
            dialog->reject();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            ++m_seen;
            modal->close();
        }
    }
    ~Dismisser() override {
        qApp->removeEventFilter(this);
        DialogSeam::setMessageHandler({});
        DialogSeam::setOpenFileHandler({});
        DialogSeam::setSaveFileHandler({});
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget && (widget->isWindow() || qobject_cast<QDialog *>(widget)))
            ++m_seen;
        return false;
    }

  private:
    QTimer m_timer;
    int m_seen = 0;
};

} // namespace

class TestCommandTable : public QObject {
    Q_OBJECT
  private slots:
    void everyNameRunsOrIsListed();
    void everyButtonAndMenuEntryRuns();
};

void TestCommandTable::everyNameRunsOrIsListed() {
    QString error;
    const QMap<QString, QString> listed = namesListedAsNotRun(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DrawControl control;
    QStringList wrong;
    for (const QString &name : engineCommandNames()) {
        const bool runs = control.commands().hasCommand(name) || CommandDispatcher::isHostCommand(name);
        if (runs && listed.contains(name))
            wrong << QStringLiteral("%1 runs but the README lists it as not run").arg(name);
        if (runs)
            continue;
        if (!listed.contains(name)) {
            wrong << QStringLiteral("%1 is not run and not listed in the README").arg(name);
            continue;
        }
        if (listed.value(name).isEmpty())
            wrong << QStringLiteral("%1 is listed without a reason").arg(name);
        // Not run: sending it only answers so (no factory, so no dialog can open).
        quint64 mark = 0;
        control.historySince(&mark);
        control.SendStringToExecute(name);
        const QStringList said = control.historySince(&mark);
        if (!said.contains(QStringLiteral("命令 %1 不受此引擎支持。").arg(name)))
            wrong << QStringLiteral("%1 answered %2").arg(name, said.join(QLatin1Char('|')));
    }
    for (const QString &name : listed.keys()) {
        if (!engineCommandNames().contains(name))
            wrong << QStringLiteral("the README lists %1, which is not a name of the table").arg(name);
    }
    for (const QString &line : qAsConst(wrong))
        qWarning("%s", qPrintable(line));
    QVERIFY2(wrong.isEmpty(), "the table, the engine and the README disagree (the lines above)");
}

void TestCommandTable::everyButtonAndMenuEntryRuns() {
    QString error;
    const QMap<QString, QString> listed = namesListedAsNotRun(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    EngineModule module;
    QVERIFY2(module.isValid(), qPrintable(module.error()));
    TestProgramDir programDir;
    MainFrame window;
    window.setRunEnd([](int) {});
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(0, 0, 1600, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ViewFixture::waitUntilReady(window.CurrentDrawWidget()));

    const QVector<Press> presses = everyPress(window);
    QVector<Received> received;
    QStringList silent; // presses that reached nothing
    {
        Dismisser dismisser;
        AxCallRecorder recorder;
        for (const Press &press : presses) {
            recorder.clear();
            const int seenBefore = dismisser.seen();
            const bool reachable = press.seen();
            press.press();
            QCoreApplication::processEvents();
            if (reachable && recorder.calls().isEmpty() && dismisser.seen() == seenBefore && !isCaption(press.where))
                silent << press.where;
            dismisser.dismiss();
            for (const AxCall &call : recorder.calls()) {
                if (call.kind != AxCall::Call)
                    continue;
                if (call.member == "SendStringToExecute(QString)")
                    received.append({press.where, call.args.value(0).toString(), call.result.toBool()});
                else if (call.member == "GetSysVarLong(QString,int&)" || call.member == "SetSysVarLong(QString,int)")
                    received.append({press.where, QStringLiteral("toggle ") + call.args.value(0).toString(),
                                      call.result.toBool()});
            }
        }
        // Whatever the last press started ends here, before the window goes.
        if (DrawWidget *view = window.CurrentDrawWidget())
            ZoDivoZLib::ZoDivoZ(view->GetAxWidget()).StopAllCommand();
    }

    QStringList wrong;
    QSet<QString> sent;
    for (const Received &r : qAsConst(received)) {
        sent.insert(r.text);
        if (r.taken)
            continue;
        const QString reason = listed.value(r.text);
        if (reason.isEmpty())
            wrong << QStringLiteral("%1 sends %2, which the engine does not run").arg(r.where, r.text);
        else if (reason.contains(QLatin1String(kNoButton)))
            wrong << QStringLiteral("%1 sends %2, which the README says no button sends").arg(r.where, r.text);
        else
            qInfo("%s sends %s, not built yet: %s", qPrintable(r.where), qPrintable(r.text), qPrintable(reason));
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (it.value().contains(QLatin1String(kNoButton)) && sent.contains(it.key()))
            wrong << QStringLiteral("the README says no button sends %1, but one does").arg(it.key());
    }
    // The walk reached every kind of place a command is sent from.
    for (const char *anchor : {"Vx_Line", "Vx_Break", "Vx_Style", "_OpenAllLayer", "Vx_FeatureMatch", "Plot",
                               "Vx_Properties", "_Revcloud", "ET_Pencil", "OpenOrCloseLayer", "toggle GRIDMODE"}) {
        if (!sent.contains(QLatin1String(anchor)))
            wrong << QStringLiteral("no press sent %1: the walk missed a place").arg(QLatin1String(anchor));
    }
    for (const QString &where : qAsConst(silent))
        wrong << QStringLiteral("%1 does nothing").arg(where);
    for (const QString &line : qAsConst(wrong))
        qWarning("%s", qPrintable(line));
    QVERIFY2(wrong.isEmpty(), "buttons or menu entries send commands the engine does not run, or nothing (the lines above)");
}

QTEST_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
