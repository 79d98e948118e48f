#pragma once

#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class QMenu;

// One cursor type: its image (loaded on first use and kept) and the point of the image that lies
// on the pointer position. Type 0 and types without an entry have no image.
struct CursorInfo {
    int type = 0;
    QPixmap image;
    bool loaded = false;
    QPoint hotSpot;
    QString imagePath;

    // The image; a null pixmap when the type has none or its file cannot be read.
    const QPixmap &pixmap();
};

// Whether the overlay shows its image at `pointer`: not while a watched menu is open, and not
// when the pointer lies on any visible excluded widget's on-screen rectangle (edges included).
bool cursorImageWanted(const QPoint &pointer, bool menuShown, const QList<QRect> &excludedScreenRects);

// Replaces the system pointer by an image of the program's choosing: a small transparent tool
// window that follows the pointer every 16 ms and paints the current type's image while the
// system pointer is blanked (Qt's blank override cursor, pushed once and popped once). Over
// excluded widgets, while a watched menu is open, and for a type whose image is missing, it
// shows nothing and the system pointer stays visible.
class CustMousePointer : public QWidget {
    Q_OBJECT
  public:
    // The single overlay, created on the first call with that parent; it goes with the program.
    static CustMousePointer *instance(QWidget *parent = nullptr);

    explicit CustMousePointer(QWidget *parent = nullptr);
    ~CustMousePointer() override;

    // Non-zero: the overlay follows the pointer with that type's image. 0: off.
    void setCursorType(int type);
    static void addExcludedWidget(QWidget *widget);
    static void removeExcludedWidget(QWidget *widget);
    // The overlay stands aside while this menu is open.
    static void watchMenu(QMenu *menu);

    // The type whose image shows now (0: none, the system pointer is visible).
    int shownType() const { return m_shownType; }
    int requestedType() const { return m_requestedType; }
    bool systemPointerHidden() const { return m_pointerHidden; }
    bool cursorImageShown() const { return m_imageShown; }
    const QTimer &timer() const { return m_timer; }
    bool shouldShow() const;
    QPoint hotSpot(int type);

    // Where the pointer is; the real pointer unless a test puts it somewhere.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }

  public slots:
    void onTick();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    CursorInfo &entry(int type);
    void hideSystemPointer();
    void showSystemPointer();

    QTimer m_timer;
    int m_shownType = 0;
    int m_pendingType = 0;
    int m_requestedType = 0;
    bool m_imageShown = false;
    bool m_pointerHidden = false;
    QMap<int, CursorInfo> cursorTable;
    std::function<QPoint()> m_pointer;
};
