// The control's command line and system variables.
#include "drawcontrol.h"

#include "commanddispatcher.h"
#include "drawcontrolinputstate.h"
#include "drawingvariables.h"
#include "writegroup.h"

namespace {

const int kHistoryKept = 100;
const int kHistoryShown = 3;

// The drawing variables a host may read and write by name; they live in the drawing file.
bool isDrawingVariable(const QString &name) {
    static const QStringList names = {"LWDISPLAY", "CLAYER", "CECOLOR", "CELTYPE", "CELWEIGHT", "LTSCALE"};
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

bool DrawControl::SendStringToExecute(const QString &command) {
    closeWriteGroup(*m_drawing); // what a command does is a step of its own, not part of earlier writes
    QString wasRunning;
    m_commands->isRunning(&wasRunning);
    // Text is taken as it comes, and the host sends Enter as an empty string: guessing Enter from
    // a repeated string would take the same point typed twice, or a last string the host kept
    // from another drawing, for Enter.
    const QString promptBefore = m_commands->prompt();
    m_liveInput.clear();

    m_input->executing = true;
    const CommandDispatcher::Result result = m_commands->execute(command);
    m_input->executing = false;
    const QString name = m_commands->lastName();
    QString line;
    bool accepted = false;
    switch (result) {
    case CommandDispatcher::Result::Started:
        if (!wasRunning.isEmpty())
            appendHistory({QStringLiteral("%1 *取消*").arg(promptBefore)});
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
    afterInput(line, true);
    return accepted;
}

void DrawControl::reportCommandLine(const QString &historyLine) {
    if (m_input && m_input->executing) {
        // Reported once the command line's text has been handled, after its echo.
        if (!historyLine.isEmpty())
            m_input->messages.append(historyLine);
        return;
    }
    if (!historyLine.isEmpty())
        appendHistory({historyLine});
    if (m_input) {
        appendHistory(m_input->messages);
        m_input->messages.clear();
    }
    if (!m_settings.flag(QLatin1String(ControlSettings::kCommandLineInfo)))
        return;
    QString prompt = m_commands->prompt();
    if (prompt.isEmpty())
        prompt = QStringLiteral("命令:");
    const QStringList recent = m_history.mid(qMax(0, m_history.size() - kHistoryShown));
    raiseCustomEvent(QStringLiteral("Vx_CommandLineInformation"),
                     ResbufObject::texts({m_liveInput, recent.join(QLatin1Char('\n')), prompt}));
}

void DrawControl::appendHistory(const QStringList &lines) {
    m_history += lines;
    m_historyAdded += quint64(lines.size());
    while (m_history.size() > kHistoryKept)
        m_history.removeFirst();
}

QStringList DrawControl::historySince(quint64 *mark) const {
    const quint64 fresh = qMin(m_historyAdded - qMin(*mark, m_historyAdded), quint64(m_history.size()));
    *mark = m_historyAdded;
    return m_history.mid(m_history.size() - int(fresh));
}

QStringList DrawControl::takeFailures() {
    QStringList out;
    out.swap(m_input->failures);
    return out;
}

bool DrawControl::IsRuningCommand(QString &name) {
    return m_commands->isRunning(&name);
}

void DrawControl::StopAllCommand() {
    if (!m_commands->isRunning())
        return;
    const QString prompt = m_commands->prompt();
    m_commands->stopAll();
    m_liveInput.clear();
    afterInput(QStringLiteral("%1 *取消*").arg(prompt), true);
}

bool DrawControl::GetSysVarLong(const QString &name, int &value) {
    if (ControlVariables::isControlVariable(name))
        return m_variables.get(name, &value);
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    const QVariant current = m_drawing->document->variable(name);
    if (current.userType() != QMetaType::Int)
        return false;
    value = current.toInt();
    return true;
}

bool DrawControl::SetSysVarLong(const QString &name, int value) {
    if (ControlVariables::isControlVariable(name))
        return m_variables.set(name, value);
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (m_drawing->document->variable(name).userType() != QMetaType::Int)
        return false;
    if (!m_drawing->document->setVariable(name, value))
        return false;
    if (name.compare(QLatin1String("LWDISPLAY"), Qt::CaseInsensitive) == 0)
        setShowLineweights(value != 0);
    return true;
}

bool DrawControl::GetSysVarString(const QString &name, QString &value) {
    int number = 0;
    if (ControlVariables::isControlVariable(name)) {
        if (!m_variables.get(name, &number))
            return false;
        value = QString::number(number);
        return true;
    }
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    value = m_drawing->document->variable(name).toString();
    return true;
}

bool DrawControl::SetSysVarString(const QString &name, const QString &value) {
    if (ControlVariables::isControlVariable(name)) {
        bool ok = false;
        const int number = value.trimmed().toInt(&ok);
        return ok && m_variables.set(name, number);
    }
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (!m_drawing->document->setVariable(name, value))
        return false;
    if (name.compare(QLatin1String("LWDISPLAY"), Qt::CaseInsensitive) == 0)
        setShowLineweights(m_drawing->document->variable(name).toInt() != 0);
    return true;
}

qlonglong DrawControl::AddLayer(const QString &name) {
    DrawingAccess access = DrawingRef(m_drawing).access();
    if (!access || access->layerId(name) != cad::kNoObject)
        return 0;
    cad::Layer layer;
    layer.name = name;
    cad::ObjectId id = cad::kNoObject;
    joinWriteGroup(DrawingRef(m_drawing), access);
    return access->addLayer(layer, &id) ? qlonglong(id) : 0;
}
