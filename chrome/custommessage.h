#pragma once

#include <QIcon>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

// A small frameless notice (300 x 200) that rises from the bottom edge into the bottom-right
// corner of its parent (or of the desktop), rests there for 30 seconds and closes by itself;
// its "关闭" button closes it at once. Closing hides it; the owner deletes it.
class CustomMessage : public QWidget {
    Q_OBJECT
  public:
    explicit CustomMessage(QWidget *parent = nullptr);

    void setIconAndText(QString text, QIcon icon);
    void setMessage(QString text);
    // Computes the resting place in `parent` (or on the desktop without one) and starts rising.
    void showPopup(QWidget *parent);

    QPoint targetPos() const { return m_targetPos; }
    // The three phases' timers, for those who drive the notice tick by tick.
    const QTimer &moveTimer() const { return m_moveTimer; }
    const QTimer &stayTimer() const { return m_stayTimer; }
    const QTimer &closeTimer() const { return m_closeTimer; }

    static constexpr int kRiseStepMs = 5;
    static constexpr int kStayMs = 30000;
    static constexpr int kCloseDelayMs = 5;

  public slots:
    void onMove();
    void onStay();
    void onClose();
    void onClickClose();

  private:
    void initTimers();

    QTimer m_moveTimer;
    QTimer m_stayTimer;
    QTimer m_closeTimer;
    QWidget *frameWidget = nullptr;
    QWidget *titleBarWidget = nullptr;
    QWidget *contentWidget = nullptr;
    QPushButton *iconButton = nullptr;
    QPushButton *closeButton = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *messageLabel = nullptr;
    int currentY = 0;
    QPoint m_targetPos;
};
