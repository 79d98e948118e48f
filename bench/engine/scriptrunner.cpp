#include "scriptrunner.h"

#include "benchwidgets.h"
#include "document.h"
#include "drawcontrol.h"
#include "drawingview.h"
#include "inputparser.h"
#include "renderer.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdio>

namespace bench {

namespace {

struct Step {
    enum Kind { Click, ShiftClick, RightClick, Drag, Enter, Esc, Set, Type };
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
    const QStringList lines = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));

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
    for (int number = 1; number <= lines.size(); ++number) {
        const QString line = lines[number - 1].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Step step;
        QString why;
        if (!parseStep(line, &step, &why)) {
            std::fprintf(stderr, "script line %d: %s: %s\n", number, qPrintable(why), qPrintable(line));
            return 2;
        }
        const bool taken = player.play(step);
        QApplication::processEvents();
        const QStringList fresh = control.historySince(&shown);
        printLines(fresh);
        QStringList failed = control.takeFailures();
        if (!taken && failed.isEmpty())
            failed << (fresh.isEmpty() ? QStringLiteral("not taken") : fresh.last());
        for (const QString &message : qAsConst(failed)) {
            std::fprintf(stderr, "failed at script line %d (%s): %s\n", number, qPrintable(line),
                         message.toUtf8().constData());
            ++failures;
        }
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
