/*
 * Sends command strings, numeric codes and system variable requests to one control. Each request
 * is packed into a QVariant list and goes through dynamicCall, which answers an invalid QVariant
 * when the widget has no QAxBase side, so the callers read false. A code is looked up in the
 * command table and then takes either the string path, which updates the shared g_lastCommand, or
 * the toggle path, which reads a variable, flips it and writes it back.
 */
#include "execommand.h"

#include "commandtable.h"
#include "qaxbase.h"

#include <QWidget>

QString g_lastCommand;

ExeCommand::ExeCommand(QWidget *control) : m_control(control), m_container(dynamic_cast<QAxBase *>(control)) {
    QList<QVariant> show{true};
    dynamicCall("SetShowPropertyWindow(bool)", show);
    if (m_control) {
        connect(m_control, SIGNAL(SetTipCoord(QString, double, double, double)), this,
                SLOT(SetTipCoord(QString, double, double, double)));
        connect(m_control, SIGNAL(OpenFileComplete()), this, SLOT(OpenFileComplete()));
    }
}

QVariant ExeCommand::dynamicCall(const char *signature, QList<QVariant> &args) {
    return m_container ? m_container->dynamicCall(signature, args) : QVariant();
}

bool ExeCommand::ExecuteCommandById(int code) {
    const CommandCode *command = commandForCode(code);
    if (!command)
        return false;
    const QString name = QString::fromLatin1(command->name);
    return command->togglesVariable ? ToggleSysVar(name) : SendStringToExecute(name);
}

bool ExeCommand::ExecuteCommandString(const QString &command) {
    return SendStringToExecute(command);
}

bool ExeCommand::SendStringToExecute(const QString &command) {
    if (command == QLatin1String("U"))
        return false;
    // After "LINE", an empty command sends "LINE" again. The string is stored before the control
    // answers, so a refused command is repeated too.
    if (!command.isEmpty())
        g_lastCommand = command;
    QList<QVariant> args{g_lastCommand};
    return dynamicCall("SendStringToExecute(const QString&)", args).toBool();
}

bool ExeCommand::SendInput(const QString &text) {
    QList<QVariant> args{text};
    return dynamicCall("SendStringToExecute(const QString&)", args).toBool();
}

void ExeCommand::SetCmdString(const QString &text) {
    QList<QVariant> args{QStringLiteral("Vx_SetCmdString"), text};
    dynamicCall("Call(QString, QString)", args);
}

bool ExeCommand::GetSysVarLong(const QString &name, int &value) {
    QList<QVariant> args{name, value};
    const bool ok = dynamicCall("GetSysVarLong(QString, int&)", args).toBool();
    // The control's answer comes back in the second list element; on failure the caller's value
    // stays untouched.
    if (ok)
        value = args.at(1).toInt();
    return ok;
}

bool ExeCommand::SetSysVarLong(const QString &name, int value) {
    QList<QVariant> args{name, value};
    if (!dynamicCall("SetSysVarLong(QString, int)", args).toBool())
        return false;
    QList<QVariant> none;
    // False here means the variable was already written and only the regeneration failed.
    return dynamicCall("Regen ()", none).toBool();
}

bool ExeCommand::ToggleSysVar(const QString &name) {
    int value = -1;
    if (!GetSysVarLong(name, value))
        return false;
    // Any nonzero value counts as on: 0 becomes 1, while 1 or 3 becomes 0.
    return SetSysVarLong(name, value == 0 ? 1 : 0);
}

void ExeCommand::SetTipCoord(QString sCoordTxt, double dX, double dY, double dZ) {
    Q_UNUSED(sCoordTxt);
    Q_UNUSED(dX);
    Q_UNUSED(dY);
    Q_UNUSED(dZ);
}

void ExeCommand::OpenFileComplete() {}
