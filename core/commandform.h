#pragma once

#include <QPoint>
#include <QWidget>

class Ui_CommandForm;

// The command line under a drawing: a history pane with the engine's last report, a prompt and
// the line the user types into. It only shows the texts it is given and emits what the user
// typed; its owner fixes its height and answers the height requests of a drag on its top edge.
class CommandForm : public QWidget {
    Q_OBJECT
  public:
    explicit CommandForm(QWidget *parent = nullptr);
    ~CommandForm() override;

    // Types text at the end of the command line (keys pressed in the drawing).
    void AppendCommandText(QString text);
    // Sends the command line, as Return does.
    void SendCommandText();
    // What the command line holds now.
    QString commandText() const;
    // Removes the command line's last character; nothing when it is empty.
    void BackspaceCommandText();
    // Empties the command line (Esc), without a step signal.
    void ClearCommandText();

    bool eventFilter(QObject *watched, QEvent *event) override;

  signals:
    // The command line was sent: its whole text, possibly empty.
    void SendCommandCadSig(QString qsCommand);
    // The command line's text changed to this non-empty text.
    void sendCommandStepSig(QString arg);
    // A drag on the top edge asks for this panel height.
    void CommandHeightChangedSig(int hieght);

  public slots:
    // Shows one report: qsCommand1 becomes the command line, qscommand2 the history and
    // qscommand3 the prompt.
    void UpdateCommandText(QString qsCommand1, QString qscommand2, QString qscommand3);
    void on_LE_command_returnPressed();
    void on_LE_command_textChanged(const QString &text);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    // The width the prompt label needs to show `prompt` whole.
    int promptWidth(const QString &prompt) const;
    // The lowest height the panel asks for: its top band and its input row, so it stays usable
    // and can be dragged back.
    int minimumUsableHeight() const;

    Ui_CommandForm *ui;
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_pressGlobalPos;
    int m_rememberedHeight = 0;
};
