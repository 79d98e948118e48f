#pragma once

// The widget that shows a Document. It keeps a cached image of the drawing: moving the mouse only
// repaints the cache, the overlay, the crosshair and the pick box; the entities are re-rendered when
// the view, the size, the options, the highlight or the document's revision change (refresh()).
// Wheel zooms about the cursor; the middle button pans. Mouse and key input is offered to the layer
// above through signals (world coordinates) before the view's own handling.
// A large drawing is not rendered in one paint: the paint after a change shows a first picture at
// once (the last whole picture scaled and shifted to the new view, the new highlight on top; after a
// pan, the strips it uncovered rendered on it, so that it looks whole), and the render goes on in
// slices on the pool's threads, one slice per paint and bounded by time, the events of the window
// taken between them; the whole picture is swapped in when it is done. Zoomed in on a part of a
// large drawing whose spatial grid is built, the render goes through only what the grid finds in
// the view. The document is read only inside a paint, so whoever guards the paints guards the
// render; a change between slices starts it over, and only entity ids are kept from one slice to
// the next.
// The document is not owned; the owner calls setDocument(nullptr) before destroying or replacing it.

#include "document.h"
#include "bandrenderer.h"
#include "renderer.h"
#include "viewtransform.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace cad {

class DrawingView : public QWidget {
    Q_OBJECT
  public:
    using OverlayPainter = std::function<void(QPainter &painter, const ViewTransform &view)>;

    explicit DrawingView(QWidget *parent = nullptr);
    ~DrawingView() override;

    void setDocument(const Document *doc); // shows the model layout, view unchanged
    const Document *document() const { return m_doc; }

    // Layouts: "Model" or a paper layout's name; false for an unknown name.
    bool setCurrentLayout(const QString &name);
    QString currentLayoutName() const;
    ObjectId currentLayout() const { return m_layout; }

    const ViewTransform &view() const { return m_view; }
    void setView(const ViewTransform &view);
    void zoomExtents();
    void zoomWindow(const QRectF &worldRect);
    void zoomBy(double factor); // about the centre of the view

    // Backgrounds of the model layout and of paper layouts.
    void setModelBackground(const QColor &color);
    void setLayoutBackground(const QColor &color);
    QColor modelBackground() const { return m_modelBackground; }
    QColor layoutBackground() const { return m_layoutBackground; }
    QColor currentBackground() const;

    // Crosshair length as a percentage of the view (0..100); 0 shows the system cross cursor.
    void setCrosshairSize(int percent);
    int crosshairSize() const { return m_crosshair; }
    // Pick box side in pixels; 0 hides it.
    void setPickBoxSize(int pixels);
    int pickBoxSize() const { return m_pickBox; }
    void setCrosshairColor(const QColor &color); // invalid = contrast colour of the background

    // Display options that are per view (the drawing's LTSCALE is read from the document).
    void setShowLineweights(bool on);
    bool showLineweights() const { return m_showLineweights; }
    void setMonochrome(bool on);
    bool monochrome() const { return m_monochrome; }

    // Entities drawn highlighted on top of the drawing (e.g. the selection).
    void setHighlighted(const QVector<ObjectId> &ids);
    const QVector<ObjectId> &highlighted() const { return m_highlighted; }
    // Painted above the drawing on every repaint (previews, rubber bands). Cheap painters only.
    void setOverlay(OverlayPainter painter);

    // Re-renders the cached image if anything it depends on changed, and repaints.
    void refresh();
    // Forces a re-render even if nothing seems to have changed.
    void regenerate();

    QPointF cursorWorld() const { return m_view.toWorld(m_cursor); }
    QPoint cursorPosition() const { return m_cursor; }
    // Times the cache was rendered whole (tests and benchmarks check that moves do not re-render).
    int renderCount() const { return m_renderCount; }
    // True while a render of the current view is under way (its first picture shows meanwhile).
    bool isRendering() const { return m_pending != nullptr; }
    // True when what the next paint shows is the whole picture of the current view.
    bool atRest() const { return cacheIsCurrent(); }
    // Entities painted per slice of a render; 0 (the default) takes as many as fit in a slice's time
    // at the pace of the last slices. A fixed count makes a render's slices the same on every machine.
    void setSliceEntities(int count);
    // The cached drawing image (for tests and export).
    const QImage &cachedImage() const { return m_cache; }

  signals:
    void worldMousePressed(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void worldMouseReleased(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void worldMouseMoved(const QPointF &world, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void worldMouseDoubleClicked(const QPointF &world, Qt::MouseButton button);
    // Emitted first for every key press; a receiver that handles the key accepts the event.
    void keyPressed(QKeyEvent *event);
    void viewChanged();
    // The picture of the current view could not be made for want of memory: the view shows `message`
    // instead, until the view or the drawing changes.
    void renderFailed(const QString &message);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    void renderCache();
    void advanceRender();
    void cullWithGrid(BandedRender &render) const;
    bool renderStrips(QPainter &painter, const QVector<QRect> &strips);
    void finishRender();
    void cacheRendered(const ViewTransform &view);
    void paintHighlight(QPainter &painter, const RenderOptions &options, const ViewTransform &view) const;
    void scheduleSlice();
    RenderOptions renderOptions() const;
    QImage takeSpareImage(const QSize &pixels);
    const QImage &firstPicture();
    bool cacheIsCurrent() const;
    void renderRanOutOfMemory();
    void paintOutOfMemory(QPainter &painter);
    void updateCursorShape();
    void paintCrosshair(QPainter &painter);

    const Document *m_doc = nullptr;
    ObjectId m_layout = kNoObject;
    ViewTransform m_view;
    QHash<ObjectId, ViewTransform> m_layoutViews; // the view each layout was left with
    QColor m_modelBackground{33, 40, 48};
    QColor m_layoutBackground{255, 255, 255};
    QColor m_crosshairColor;
    int m_crosshair = 0;
    int m_pickBox = 0;
    bool m_showLineweights = false;
    bool m_monochrome = false;
    QVector<ObjectId> m_highlighted;
    OverlayPainter m_overlay;

    QImage m_cache;
    ViewTransform m_cacheView;
    quint64 m_cacheRevision = ~quint64(0);
    bool m_cacheDirty = true;
    bool m_outOfMemory = false; // the cache's view could not be rendered: the message shows instead
    int m_renderCount = 0;
    ObjectId m_cacheLayout = kNoObject;
    quint64 m_cacheDocument = 0; // m_documents when the cache was rendered
    quint64 m_documents = 0;     // counts setDocument calls

    std::unique_ptr<BandedRender> m_pending; // the render under way, if any
    int m_sliceEntities = 0;                 // entities per slice, learnt from the last slices
    bool m_sliceFixed = false;
    QTimer m_slice;                          // asks for the paint that renders the next slice
    QImage m_spare;                          // the last picture's pixels, for the next render
    QImage m_first;                          // the first picture of the current view
    bool m_firstValid = false;
    // The last first picture made whole by rendering the strips a pan uncovered (without highlight):
    // where the next pan or zoom starts from, until the whole picture is done.
    QImage m_base;
    ViewTransform m_baseView;
    quint64 m_baseRevision = 0;
    bool m_baseValid = false;

    QPoint m_cursor{-1, -1};
    bool m_cursorInside = false;
    bool m_panning = false;
    QPoint m_panLast;
    QTimer m_settle; // re-renders once a pan pauses
};

} // namespace cad
