// The control's command line and system variables.
#include "drawcontrol.h"

#include "commanddispatcher.h"
#include "drawingvariables.h"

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
    const CommandDispatcher::Result result = m_commands->execute(command);
    switch (result) {
    case CommandDispatcher::Result::Started:
        m_liveInput.clear();
        reportCommandLine(QStringLiteral("命令: %1").arg(command.trimmed()));
        return true;
    case CommandDispatcher::Result::Input:
        m_liveInput.clear();
        reportCommandLine(command);
        return true;
    case CommandDispatcher::Result::UnknownCommand:
        reportCommandLine(QStringLiteral("未知命令“%1”。").arg(command.trimmed()));
        return false;
    case CommandDispatcher::Result::Nothing:
        reportCommandLine(QString());
        return false;
    }
    return false;
}

void DrawControl::reportCommandLine(const QString &historyLine) {
    if (!historyLine.isEmpty()) {
        m_history.append(historyLine);
        while (m_history.size() > kHistoryKept)
            m_history.removeFirst();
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

bool DrawControl::IsRuningCommand(QString &name) {
    return m_commands->isRunning(&name);
}

void DrawControl::StopAllCommand() {
    m_commands->stopAll();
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
