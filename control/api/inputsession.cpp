#include "inputsession.h"

#include "controlcommandline.h"
#include "drawingview.h"
#include "inputstate.h"
#include "pickfirstset.h"
#include "writegroup.h"

InputSession::InputSession(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view,
                           CommandDispatcher &commands, ControlCommandLine &commandLine,
                           PickFirstSet &pickFirst, InputState &state)
    : m_drawing(std::move(drawing)), m_view(view), m_commands(commands), m_commandLine(commandLine),
      m_pickFirst(pickFirst), m_state(state) {}

bool InputSession::execute(const QString &command) {
    closeWriteGroup(*m_drawing); // what a command does is a step of its own, not part of earlier writes
    QString wasRunning;
    m_commands.isRunning(&wasRunning);
    // Text is taken as it comes, and the host sends Enter as an empty string: guessing Enter from
    // a repeated string would take the same point typed twice, or a last string the host kept
    // from another drawing, for Enter.
    const QString promptBefore = m_commands.prompt();
    m_commandLine.setLiveInput(QString());

    m_commandLine.setExecuting(true);
    const CommandDispatcher::Result result = m_commands.execute(command);
    m_commandLine.setExecuting(false);
    const QString name = m_commands.lastName();
    QString line;
    bool accepted = false;
    switch (result) {
    case CommandDispatcher::Result::Started:
        if (!wasRunning.isEmpty())
            m_commandLine.addHistory({QStringLiteral("%1 *取消*").arg(promptBefore)});
        line = QStringLiteral("命令: %1").arg(name);
        accepted = true;
        break;
    case CommandDispatcher::Result::Input:
        line = command.trimmed().isEmpty() ? promptBefore
                                           : QStringLiteral("%1 %2").arg(promptBefore, command.trimmed());
        accepted = true;
        break;
    case CommandDispatcher::Result::UnknownCommand:
        line = QStringLiteral("未知命令“%1”。").arg(command.trimmed());
        break;
    case CommandDispatcher::Result::Unsupported:
        line = QStringLiteral("命令 %1 不受此引擎支持。").arg(name);
        break;
    case CommandDispatcher::Result::Refused:
        // Run here, it would change the drawing behind the host's back: the host keeps the record
        // of which file a drawing belongs to, and a later save would go to the wrong file.
        line = QStringLiteral("命令 %1 请通过程序自身的菜单执行。").arg(name);
        break;
    case CommandDispatcher::Result::Nothing:
        break;
    }
    settle(line, true);
    return accepted;
}

void InputSession::stopAll() {
    if (!m_commands.isRunning())
        return;
    const QString prompt = m_commands.prompt();
    m_commands.stopAll();
    m_commandLine.setLiveInput(QString());
    settle(QStringLiteral("%1 *取消*").arg(prompt), true);
}

void InputSession::resume(const std::function<void()> &work) {
    if (!m_commands.isRunning())
        return;
    closeWriteGroup(*m_drawing);
    m_commands.deliver([&work](Command &) { work(); });
    settle(QString(), true);
}

void InputSession::settle(const QString &historyLine, bool report) {
    m_pickFirst.keepLiveAndHighlight();
    InteractiveCommand *command = runningInteractive(m_commands);
    m_state.preview = command ? command->preview(m_view->cursorWorld()) : CommandPreview();
    if (!command)
        m_state.preview.hasBand = m_state.gesture.hasBand();
    m_view->update();
    if (report || !historyLine.isEmpty() || m_commandLine.hasMessages())
        m_commandLine.report(historyLine);
}
