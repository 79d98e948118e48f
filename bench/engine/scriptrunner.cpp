#include "scriptrunner.h"

#include "benchwidgets.h"
#include "document.h"
#include "drawcontrol.h"
#include "drawingview.h"
#include "inputparser.h"
#include "renderer.h"
#include "scriptdialogs.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

#include <cstdio>

namespace bench {

namespace {

struct Step {
    enum Kind { Click, ShiftClick, RightClick, Drag, Enter, Esc, Set, Dialog, Type };
    Kind kind = Type;
    QPointF world;
    QVector<QPointF> track; // Drag: the pointer's way, from the press to the release
    QString name, text;
    int value = 0;
};

// One script line as a step; false (with `why`) for a line that names a step but gets it wrong.
bool parseStep(const QString &line, Step *step, QString *why) {
    const QString lower = line.toLower();
    const auto clickKind = [&](const QString &word, Step::Kind kind) {
        if (lower != word && !lower.startsWith(word + QLatin1Char(' ')))
            return false;
        const ParsedInput point = parseInput(line.mid(word.size()).trimmed());
        if (point.kind != ParsedInput::Point) {
            *why = QStringLiteral("%1 needs a world point X,Y").arg(word);
            step->kind = Step::Enter; // unused: the caller stops at `why`
            return true;
        }
        step->kind = kind;
        step->world = point.point;
        return true;
    };
    if (clickKind(QStringLiteral("click"), Step::Click) || clickKind(QStringLiteral("shift-click"), Step::ShiftClick) ||
        clickKind(QStringLiteral("right-click"), Step::RightClick))
        return why->isEmpty();
    if (lower == QLatin1String("drag") || lower.startsWith(QLatin1String("drag "))) {
        for (const QString &word : line.mid(4).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const ParsedInput point = parseInput(word);
            if (point.kind != ParsedInput::Point) {
                *why = QStringLiteral("drag needs world points X,Y separated by blanks");
                return false;
            }
            step->track.append(point.point);
        }
        if (step->track.size() < 2) {
            *why = QStringLiteral("drag needs at least two points");
            return false;
        }
        step->kind = Step::Drag;
        return true;
    }
    if (lower == QLatin1String("enter")) {
        step->kind = Step::Enter;
        return true;
    }
    if (lower == QLatin1String("esc")) {
        step->kind = Step::Esc;
        return true;
    }
    if (lower == QLatin1String("dialog") || lower.startsWith(QLatin1String("dialog "))) {
        DialogAnswer answer;
        if (!parseDialogAnswer(line.mid(6).trimmed(), &answer, why))
            return false;
        step->kind = Step::Dialog;
        step->text = line.mid(6).trimmed();
        return true;
    }
    if (lower == QLatin1String("set") || lower.startsWith(QLatin1String("set "))) {
        const QStringList words = line.mid(4).simplified().split(QLatin1Char(' '));
        bool ok = false;
        step->value = words.value(1).toInt(&ok);
        if (words.size() != 2 || !ok) {
            *why = QStringLiteral("set needs a name and a whole number");
            return false;
        }
        step->kind = Step::Set;
        step->name = words.first();
        return true;
    }
    step->kind = Step::Type;
    step->text = line;
    return true;
}

// The steps a user's hand makes, on the control and its view.
class Player {
  public:
    explicit Player(DrawControl &control) : m_control(control) {}

    // False when the control refused the step itself (an unknown or unsupported command, a value it
    // does not take); what a running command refuses arrives as a failure.
    bool play(const Step &step) {
        switch (step.kind) {
        case Step::Click:
            return click(step.world, Qt::LeftButton, Qt::NoModifier);
        case Step::ShiftClick:
            return click(step.world, Qt::LeftButton, Qt::ShiftModifier);
        case Step::RightClick:
            return click(step.world, Qt::RightButton, Qt::NoModifier);
        case Step::Drag:
            return drag(step.track);
        case Step::Esc: {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_control.view(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_control.view(), &release);
            return true;
        }
        case Step::Set:
            return m_control.SetSysVarLong(step.name, step.value);
        case Step::Dialog:
            return false; // reached in turn: no dialog was waiting for it
        case Step::Enter: {
            // The command line is empty, and the program sends what it sends then: Enter (an
            // empty string) to a running command, else its last command again.
            QString running;
            if (m_control.IsRuningCommand(running))
                return send(QString());
            return send(m_lastCommand) || m_lastCommand.isEmpty();
        }
        case Step::Type: {
            // Each keystroke shows the text so far to a running command (dynamic input), as the
            // program's command line does; Enter then sends it. Text typed while none runs is a
            // command, the one an empty line starts again.
            QString running;
            if (m_control.IsRuningCommand(running)) {
                for (int typed = 1; typed <= step.text.size(); ++typed)
                    m_control.Call(QStringLiteral("Vx_SetCmdString"), step.text.left(typed));
            } else {
                m_lastCommand = step.text;
            }
            return send(step.text);
        }
        }
        return false;
    }

  private:
    bool send(const QString &text) { return m_control.SendStringToExecute(text); }

    bool click(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        cad::DrawingView *view = m_control.view();
        // Sub-pixel positions: the view turns them back into exactly the world point given.
        const QPointF at = view->view().toScreen(world);
        const QPointF global = view->mapToGlobal(QPoint(0, 0)) + at;
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(view, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, modifiers);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, modifiers);
        QApplication::sendEvent(view, &release);
        return true;
    }

    bool drag(const QVector<QPointF> &track) {
        cad::DrawingView *view = m_control.view();
        const QPointF origin = view->mapToGlobal(QPoint(0, 0));
        const auto send = [&](QEvent::Type type, const QPointF &world, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            const QPointF at = view->view().toScreen(world);
            QMouseEvent event(type, at, origin + at, button, held, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseMove, track.first(), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, track.first(), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i < track.size(); ++i)
            send(QEvent::MouseMove, track[i], Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, track.last(), Qt::LeftButton, Qt::NoButton);
        return true;
    }

    DrawControl &m_control;
    QString m_lastCommand;
};

struct ScriptLine {
    int number = 0; // in the script file
    QString text;
    Step step;
};

// Answers the dialog that waits for the user, whenever one does, with the script's next line: a modal
// dialog runs its own event loop inside the step that showed it, so its answer is the line after
// that step (or after the line that answered the dialog before it).
class DialogWatcher : public QObject {
  public:
    using NextAnswer = std::function<const ScriptLine *(QWidget *dialog)>; // null: none to give
    using Fail = std::function<void(const ScriptLine &at, const QString &message)>;

    DialogWatcher(NextAnswer next, Fail fail) : m_next(std::move(next)), m_fail(std::move(fail)) {
        m_timer.setInterval(kPollMs);
        connect(&m_timer, &QTimer::timeout, this, &DialogWatcher::look);
        m_timer.start();
    }

  private:
    static constexpr int kPollMs = 10;

    void look() {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || m_pressing.contains(dialog))
            return;
        const ScriptLine *line = m_next(dialog);
        if (!line) {
            dismissDialog(dialog);
            return;
        }
        std::printf("dialog \"%s\": %s\n", dialog->windowTitle().toUtf8().constData(),
                    line->step.text.toUtf8().constData());
        std::fflush(stdout);
        DialogAnswer answer;
        QString why;
        parseDialogAnswer(line->step.text, &answer, &why); // checked before the script ran
        why = setDialogValues(dialog, answer);
        if (!why.isEmpty()) {
            m_fail(*line, why);
            dismissDialog(dialog);
            return;
        }
        // Pressed from a timer of its own once the values' own handlers have run: a button that opens
        // another dialog runs that dialog's loop, in which this watcher must go on looking.
        QPointer<QWidget> target(dialog);
        m_pressing.insert(dialog);
        const ScriptLine at = *line;
        QTimer::singleShot(0, this, [this, target, dialog, at, button = answer.button] {
            if (target) {
                const QString why = pressDialogButton(target, button);
                if (!why.isEmpty()) {
                    m_fail(at, why);
                    if (target)
                        dismissDialog(target);
                }
            }
            m_pressing.remove(dialog);
        });
    }

    NextAnswer m_next;
    Fail m_fail;
    QTimer m_timer;
    QSet<QWidget *> m_pressing; // dialogs whose button is being pressed
};

void printLines(const QStringList &lines) {
    for (const QString &line : lines)
        std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int runScript(const ScriptOptions &options) {
    QFile scriptFile(options.script);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the script %s: %s\n", qPrintable(options.script),
                     qPrintable(scriptFile.errorString()));
        return 1;
    }
    // The whole script is checked before anything runs.
    std::vector<ScriptLine> script;
    const QStringList lines = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));
    for (int number = 1; number <= lines.size(); ++number) {
        const QString line = lines[number - 1].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ScriptLine parsed{number, line, Step()};
        QString why;
        if (!parseStep(line, &parsed.step, &why)) {
            std::fprintf(stderr, "script line %d: %s: %s\n", number, qPrintable(why), qPrintable(line));
            return 2;
        }
        script.push_back(parsed);
    }

    DrawControl control;
    control.resize(options.size);
    control.show();
    waitExposed(control);
    control.MakeCurrentOcx();
    // As the program sets up every drawing view.
    for (const char *setting : {"ENABLECOMMADLINEINFO=Y", "EnterRunPreCmd=N", "EnableUndo=Y"})
        control.SetIniset(QString::fromLatin1(setting));
    if (!control.OpenDwgFile(options.drawing)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(control.LastFileMessage()));
        return 1;
    }
    control.ZoomAll();
    QApplication::processEvents();

    Player player(control);
    quint64 shown = 0;
    int failures = 0;
    size_t next = 0; // the next line to play; a dialog that waits takes its answer from here
    const auto fail = [&failures](const ScriptLine &at, const QString &message) {
        std::fprintf(stderr, "failed at script line %d (%s): %s\n", at.number, qPrintable(at.text),
                     message.toUtf8().constData());
        ++failures;
    };
    const ScriptLine *playing = nullptr;
    DialogWatcher watcher(
        [&](QWidget *dialog) -> const ScriptLine * {
            if (next < script.size() && script[next].step.kind == Step::Dialog)
                return &script[next++];
            if (playing)
                fail(*playing, QStringLiteral("the dialog \"%1\" waited with no dialog line to answer it")
                                   .arg(dialog->windowTitle()));
            return nullptr;
        },
        fail);
    while (next < script.size()) {
        const ScriptLine &line = script[next++];
        playing = &line;
        if (line.step.kind == Step::Dialog) {
            fail(line, QStringLiteral("no dialog waits for this answer"));
            continue;
        }
        const bool taken = player.play(line.step);
        QApplication::processEvents();
        const QStringList fresh = control.historySince(&shown);
        printLines(fresh);
        QStringList failed = control.takeFailures();
        if (!taken && failed.isEmpty())
            failed << (fresh.isEmpty() ? QStringLiteral("not taken") : fresh.last());
        for (const QString &message : qAsConst(failed))
            fail(line, message);
    }

    {
        auto lock = control.drawingLock();
        const cad::Document &doc = *control.document();
        const cad::RenderOptions renderOptions =
            cad::RenderOptions::fromDocument(doc, cad::RenderOptions().background);
        const QImage image = cad::renderImage(doc, doc.modelSpace(), options.size, renderOptions);
        if (!image.save(options.image, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(options.image));
            return 1;
        }
    }
    if (!options.savePath.isEmpty() && !control.SaveDwgFile(options.savePath)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(control.LastFileMessage()));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace bench
