#include "bandrenderer.h"

#include "blockexpansion.h"
#include "bulkimage.h"
#include "entitypainter.h"
#include "layerlookup.h"
#include "usablecores.h"

#include <QFontMetricsF>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace cad {

namespace {

constexpr int kMinBandRows = 64;          // thinner bands cost more in set-up than they share out
constexpr int kEntitiesPerThread = 20000; // fewer do not pay for another thread's whole-view device
constexpr int kBandsPerThread = 1;        // more would paint the entities crossing band edges more often
constexpr double kPenMarginPixels = 16;   // what a pen (lineweight, caps, a dot) adds beyond extents
constexpr int kMaxBlockCheckDepth = 16;   // deeper nesting is taken as reaching anywhere
constexpr double kTextReachFactor = 2;    // a line's glyphs may be this much wider than its estimate

// Which bands an entity may paint in, from its extents: the kinds that stay inside their extents (give
// or take a pen) by those; texts by their extents widened for the font's true widths; the rest (points
// with figures, kept kinds, attributes, leaders' arrowheads) reach any band.
class BandSorter {
  public:
    BandSorter(const Document &doc, const ViewTransform &view) : m_doc(doc), m_view(view) {}

    // The first and last screen rows an entity may touch; false when it paints nothing in the view.
    bool rows(ObjectId id, const Entity &entity, double *top, double *bottom) {
        prepareConcurrentPainting(m_doc, id, entity);
        const Layer *layer = m_layerOf(entity.props.layer);
        if (layer && (!layer->on || layer->frozen))
            return false;
        *top = -1e300;
        *bottom = 1e300;
        const auto *raw = entity.as<RawGeom>();
        if (raw && !raw->rays.isEmpty())
            return true;
        Extents box = m_doc.entityExtents(id);
        if (!box.valid)
            return true;
        if (!m_view.visibleWorld().intersects(box))
            return false;
        const double scale = m_view.scale();
        const bool tiny =
            box.width() * scale < 1 && box.height() * scale < 1 && entity.type() != EntityType::Point;
        if (!tiny && !staysInExtents(entity)) {
            double grow = -1;
            if (const auto *text = entity.as<TextGeom>())
                grow = kTextReachFactor * (box.width() + box.height()) + std::abs(text->height);
            else if (const auto *mtext = entity.as<MTextGeom>()) // its lines are squeezed to the estimate
                grow = 2 * std::abs(mtext->height);
            if (!(grow >= 0) || !std::isfinite(grow))
                return true;
            box.minX -= grow;
            box.minY -= grow;
            box.maxX += grow;
            box.maxY += grow;
        }
        *top = m_view.toScreen(QPointF(box.minX, box.maxY)).y() - kPenMarginPixels;
        *bottom = m_view.toScreen(QPointF(box.minX, box.minY)).y() + kPenMarginPixels;
        return true;
    }

  private:

    bool staysInExtents(const Entity &entity, int depth = 0) {
        switch (entity.type()) {
        case EntityType::Line:
        case EntityType::Circle:
        case EntityType::Arc:
        case EntityType::Ellipse:
        case EntityType::Spline:
        case EntityType::Hatch:
        case EntityType::Solid:
            return true;
        case EntityType::Polyline: { // wide segments reach beyond the centre line
            const auto &g = *entity.as<PolylineGeom>();
            return g.constantWidth <= 0 &&
                   std::all_of(g.vertices.begin(), g.vertices.end(),
                               [](const auto &v) { return v.startWidth <= 0 && v.endWidth <= 0; });
        }
        case EntityType::Insert: // when everything in its block (and the blocks below) stays inside
            for (const Attribute &a : entity.as<InsertGeom>()->attributes)
                if (!(a.geom.flags & 1))
                    return false;
            return depth < kMaxBlockCheckDepth && blockStaysInExtents(referencedBlock(entity), depth + 1);
        default:
            return false;
        }
    }

    bool blockStaysInExtents(const QString &name, int depth) {
        const ObjectId id = m_doc.blockId(name);
        if (id == kNoObject)
            return false;
        const auto known = m_blocks.constFind(id);
        if (known != m_blocks.constEnd())
            return known.value();
        m_blocks.insert(id, false); // a cycle back into it reaches anywhere
        bool inside = true;
        m_doc.forEachEntity(id, [&](ObjectId, const Entity &sub) {
            inside = inside && (sub.type() == EntityType::AttributeDefinition || staysInExtents(sub, depth));
        });
        m_blocks.insert(id, inside);
        return inside;
    }

    const Document &m_doc;
    const ViewTransform &m_view;
    LayerLookup m_layerOf{m_doc};
    QHash<ObjectId, bool> m_blocks;
};

Q_GLOBAL_STATIC(QThreadPool, sharedRenderPool)

// As many threads as the process may run on at once: more would only take turns.
QThreadPool *renderPool() {
    static const bool sized = [] {
        sharedRenderPool()->setMaxThreadCount(usableCores());
        return true;
    }();
    (void)sized;
    return sharedRenderPool();
}

// Each thread's whole-view device, kept between renders: fresh pages are dear, and a zoom step
// renders the same size again. Only the band's rows are ever read back, so what other rows hold
// from the last render does not matter.
QImage &scratchImage(const QSize &size, QImage::Format format) {
    thread_local QImage scratch;
    if (scratch.size() != size || scratch.format() != format)
        scratch = bulkImage(size, format);
    return scratch;
}

// What every band of a render shares: the image, the view and the options, owned here so that a
// late helper that finds nothing left to do still holds valid memory.
struct BandTarget {
    QImage image;
    const Document *doc = nullptr;
    ViewTransform view;
    RenderOptions options;
    int rowsPerBand = 0;
    int bandCount = 0;
};

// One part of the draw order, sorted into bands, still to paint; shared by the caller and the pool
// threads helping it. A helper that starts after every band was taken finds nothing to do and never
// touches the drawing or the image.
struct BandWork {
    std::shared_ptr<BandTarget> target;
    std::vector<std::vector<std::pair<ObjectId, const Entity *>>> entities; // per band, in draw order
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;

    void paintBand(int index) {
        QImage &image = target->image;
        const int top = index * target->rowsPerBand;
        const QRect band(0, top, image.width(), std::min(target->rowsPerBand, image.height() - top));
        if (entities[size_t(index)].empty())
            return; // the rows hold what they held
        // A device the size of the whole image, unclipped: lines are clipped and stepped, and hatches
        // clipped to their areas, exactly as in one pass. Only the band's rows are kept.
        QImage &device = scratchImage(image.size(), image.format());
        if (device.isNull())
            return;
        copyRows(image, &device, band);
        QPainter painter(&device);
        {
            EntityPainter painting(painter, *target->doc, target->view, target->options, band);
            for (const auto &[id, entity] : entities[size_t(index)])
                painting.paint(id, *entity);
        }
        painter.end();
        copyRows(device, &image, band);
    }

    static void copyRows(const QImage &from, QImage *to, const QRect &band) {
        const size_t bytes = size_t(std::min(from.bytesPerLine(), to->bytesPerLine()));
        for (int y = band.top(); y <= band.bottom(); ++y)
            std::memcpy(to->scanLine(y), from.constScanLine(y), bytes);
    }

    void takeBands() {
        const int bandCount = target->bandCount;
        for (int index = next++; index < bandCount; index = next++) {
            paintBand(index);
            std::lock_guard<std::mutex> lock(mutex);
            if (++done == bandCount)
                allDone.notify_all();
        }
    }
};

bool fitsBands(const QImage &image, const ViewTransform &view) {
    return image.size() == view.viewport() && image.devicePixelRatio() == 1 &&
           (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32 ||
            image.format() == QImage::Format_ARGB32);
}

} // namespace

void prepareConcurrentPainting(const Document &doc, ObjectId id, const Entity &entity) {
    doc.entityExtents(id);
    const auto summarize = [&](const Entity &e) {
        const QString block = referencedBlock(e);
        if (!block.isEmpty())
            doc.blockSummary(doc.blockId(block)); // and every block beneath it
    };
    summarize(entity);
    if (const auto *raw = entity.as<RawGeom>()) // kept kinds may show references among their parts
        for (const Entity &part : raw->display)
            summarize(part);
}

struct BandedRender::State {
    std::shared_ptr<BandTarget> target = std::make_shared<BandTarget>();
    ObjectId owner = kNoObject;
    quint64 revision = 0;
    bool onePass = false; // an image the bands do not fit, or few rows: painted by renderDrawing at once
    bool onePassPainted = false;
    bool stale = false;
    bool listed = false;
    int bandCount = 0; // asked for; 0: from the cores
    int threads = 1;
    QVector<ObjectId> ids; // the owner's entities in draw order
    int next = 0;
};

BandedRender::BandedRender(QImage image, const Document &doc, ObjectId owner, const ViewTransform &view,
                           const RenderOptions &options, int bandCount)
    : m_state(std::make_unique<State>()) {
    State &s = *m_state;
    BandTarget &t = *s.target;
    t.image = std::move(image);
    t.doc = &doc;
    t.view = view;
    t.options = options;
    s.owner = owner;
    s.revision = doc.revision();
    s.bandCount = bandCount;
}

// Listing a million entities takes a while: it is done by the first paintSome (or total()), not by
// the paint that shows the first picture.
void BandedRender::list() {
    State &s = *m_state;
    if (s.listed)
        return;
    s.listed = true;
    BandTarget &t = *s.target;
    const Document &doc = *t.doc;
    s.ids = doc.entities(s.owner);
    s.threads = std::clamp(int(s.ids.size()) / kEntitiesPerThread + 1, 1,
                           std::max(1, renderPool()->maxThreadCount()));
    const int bands = s.bandCount > 0 ? std::min(s.bandCount, t.image.height())
                                      : std::min(s.threads * kBandsPerThread, t.image.height() / kMinBandRows);
    if (!fitsBands(t.image, t.view) || bands < 2) {
        s.onePass = true;
        return;
    }
    QFontMetricsF(QFont()).height(); // the font database is set up here, not by racing helpers
    if (s.owner != doc.modelSpace()) // the sheet's viewports show the model: its caches are filled too
        doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &entity) {
            prepareConcurrentPainting(doc, id, entity);
        });
    t.image.bits(); // detached here, before the helpers share its pixels
    if (t.options.fillBackground) {
        QPainter painter(&t.image);
        painter.fillRect(t.image.rect(), t.options.background);
    }
    t.rowsPerBand = (t.image.height() + bands - 1) / bands;
    t.bandCount = (t.image.height() + t.rowsPerBand - 1) / t.rowsPerBand;
}

BandedRender::~BandedRender() = default;

bool BandedRender::paintSome(int count) {
    State &s = *m_state;
    BandTarget &t = *s.target;
    if (s.stale || t.doc->revision() != s.revision) {
        s.stale = true; // what was listed may be gone
        return false;
    }
    list();
    if (s.onePass) { // also when there is nothing to paint: the background is
        if (!s.onePassPainted) {
            QPainter painter(&t.image);
            renderDrawing(painter, *t.doc, s.owner, t.view, t.options);
            s.onePassPainted = true;
            s.next = int(s.ids.size());
        }
        return true;
    }
    if (done())
        return true;
    auto work = std::make_shared<BandWork>();
    work->target = s.target;
    work->entities.resize(size_t(t.bandCount));
    const double lastRow = t.image.height() - 1;
    // Made for each part, so that nothing read from the document is held from one call to the next
    // (only the ids, looked up again).
    BandSorter sorter(*t.doc, t.view);
    const int end = int(std::min<qint64>(s.ids.size(), qint64(s.next) + std::max(1, count)));
    for (; s.next < end; ++s.next) {
        const ObjectId id = s.ids[s.next];
        const Entity *entity = t.doc->entity(id);
        double top = 0, bottom = 0;
        if (!entity || !sorter.rows(id, *entity, &top, &bottom) || bottom < 0 || top > lastRow)
            continue;
        const int first = int(std::max(0.0, top)) / t.rowsPerBand;
        const int last = int(std::min(lastRow, bottom)) / t.rowsPerBand;
        for (int band = first; band <= last; ++band)
            work->entities[size_t(band)].emplace_back(id, entity);
    }
    for (int i = 1; i < std::min(std::max(s.threads, 2), t.bandCount); ++i)
        renderPool()->start(QRunnable::create([work] { work->takeBands(); }));
    work->takeBands();
    std::unique_lock<std::mutex> lock(work->mutex);
    work->allDone.wait(lock, [&] { return work->done == t.bandCount; });
    return true;
}

bool BandedRender::done() const {
    const State &s = *m_state;
    return s.listed && !s.stale && (s.onePass ? s.onePassPainted : s.next >= s.ids.size());
}

bool BandedRender::listed() const {
    return m_state->listed;
}

bool BandedRender::stale() const {
    return m_state->stale || m_state->target->doc->revision() != m_state->revision;
}

int BandedRender::total() {
    list();
    return int(m_state->ids.size());
}

int BandedRender::remaining() {
    list();
    return int(m_state->ids.size()) - m_state->next;
}

const ViewTransform &BandedRender::view() const {
    return m_state->target->view;
}

const RenderOptions &BandedRender::options() const {
    return m_state->target->options;
}

const QImage &BandedRender::image() const {
    return m_state->target->image;
}

QImage BandedRender::takeImage() {
    return std::move(m_state->target->image);
}

void renderDrawingInBands(QImage &image, const Document &doc, ObjectId owner, const ViewTransform &view,
                          const RenderOptions &options, int bandCount) {
    BandedRender render(std::move(image), doc, owner, view, options, bandCount);
    render.paintSome(render.total());
    image = render.takeImage();
}

} // namespace cad
