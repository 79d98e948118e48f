#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QAxBase;
class QWidget;

// The last command string sent to a CAD control, shared by the executors of all drawing views:
// an empty command repeats it. Empty when the program starts. GUI thread only.
extern QString g_lastCommand;

// Turns command codes into the CAD control's command strings and sends them to one control.
// Every call blocks until the control returns; every failure is a false result and nothing else.
class ExeCommand : public QObject {
    Q_OBJECT
  public:
    // `control` is the widget hosting the control (not owned; it must outlive the executor).
    explicit ExeCommand(QWidget *control);
    // The widget hosting the control this executor sends to.
    QWidget *control() const { return m_control; }

    // Codes 0 to 131: a command string, or (117 to 124) a drawing aid toggled. Others: false.
    bool ExecuteCommandById(int code);
    bool ExecuteCommandString(const QString &command);
    // Sends one command; "U" is refused and an empty command repeats the last one sent.
    bool SendStringToExecute(const QString &command);
    // Text for the command running in the control, an empty text being Enter. The last command
    // stays as it is: a point typed for one command is no command to repeat. The control's answer.
    bool SendInput(const QString &text);
    // Hands text to the command that is running in the control.
    void SetCmdString(const QString &text);
    bool GetSysVarLong(const QString &name, int &value);
    // Writes an integer system variable and, when the control accepted it, regenerates.
    bool SetSysVarLong(const QString &name, int value);
    bool ToggleSysVar(const QString &name);
    // A call of the control by signature; by-reference values come back in `args`.
    QVariant dynamicCall(const char *signature, QList<QVariant> &args);

  public slots:
    void SetTipCoord(QString sCoordTxt, double dX, double dY, double dZ);
    void OpenFileComplete();

  private:
    QWidget *m_control;
    QAxBase *m_container;
};
