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
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace cad {

namespace {

constexpr int kMinBandRows = 64;          // thinner bands cost more in set-up than they share out
constexpr int kEntitiesPerThread = 20000; // fewer do not pay for another thread's whole-view device
constexpr int kBandsPerThread = 1;        // more would paint the entities crossing band edges more often
constexpr double kPenMarginPixels = 16;   // what a pen (lineweight, caps, a dot) adds beyond extents
constexpr int kMaxBlockCheckDepth = 16;   // deeper nesting is taken as reaching anywhere
constexpr double kTextReachFactor = 2;    // a line's glyphs may be this much wider than its estimate
constexpr int kOrderRange = 8192;         // positions of the draw order read from the document at once
constexpr int kLeastPerBand = 16;         // a band paints at least this many per call, time or not
constexpr double kSortShare = 0.5;        // of a call's time, sorting takes at most this much

// An entity without a box, or with lines without end, may paint anywhere.
bool reachesAnywhere(const Entity &entity, const Extents &box) {
    const auto *raw = entity.as<RawGeom>();
    return !box.valid || (raw && !raw->rays.isEmpty());
}

// Which bands an entity may paint in, from its extents: the kinds that stay inside their extents (give
// or take a pen) by those; texts by their extents widened for the font's true widths; the rest (points
// with figures, kept kinds, attributes, leaders' arrowheads) reach any band.
class BandSorter {
  public:
    // `windows`: the world boxes painted (the view's, or the clips'); entities whose box misses them
    // are left out.
    BandSorter(const Document &doc, const ViewTransform &view, const std::vector<Extents> &windows)
        : m_doc(doc), m_view(view), m_windows(windows) {}

    // The first and last screen rows (or columns) an entity may touch; false when it paints nothing in
    // the windows.
    bool span(ObjectId id, const Entity &entity, bool columns, double *top, double *bottom) {
        const Layer *layer = m_layerOf(entity.props->layer);
        if (layer && (!layer->on || layer->frozen))
            return false;
        *top = -1e300;
        *bottom = 1e300;
        Extents box = m_doc.entityExtents(id);
        const bool anywhere = reachesAnywhere(entity, box);
        if (!anywhere &&
            std::none_of(m_windows.begin(), m_windows.end(), [&](const Extents &w) { return w.intersects(box); }))
            return false; // before the caches painting needs are filled: most entities end here when zoomed in
        prepareConcurrentPainting(m_doc, id, entity);
        if (anywhere)
            return true;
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
        if (columns) {
            *top = m_view.toScreen(QPointF(box.minX, box.minY)).x() - kPenMarginPixels;
            *bottom = m_view.toScreen(QPointF(box.maxX, box.minY)).x() + kPenMarginPixels;
        } else {
            *top = m_view.toScreen(QPointF(box.minX, box.maxY)).y() - kPenMarginPixels;
            *bottom = m_view.toScreen(QPointF(box.minX, box.minY)).y() + kPenMarginPixels;
        }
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
            if (g.constantWidth > 0)
                return false;
            for (int i = 0; g.vertices.hasExtras() && i < g.vertices.size(); ++i)
                if (g.vertices.startWidth(i) > 0 || g.vertices.endWidth(i) > 0)
                    return false;
            return true;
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
    const std::vector<Extents> &m_windows;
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

// Starts up to `count` pool threads running `help`. Helpers are only help: when there is no memory to
// start one, the caller does its share.
template <typename Fn> void startHelpers(int count, const Fn &help) {
    try {
        for (int i = 0; i < count; ++i)
            renderPool()->start(QRunnable::create(help));
    } catch (const std::bad_alloc &) {
    }
}

// What every band of a render shares: the image, the view and the options, owned here so that a
// late helper that finds nothing left to do still holds valid memory.
struct BandTarget {
    QImage image;
    const Document *doc = nullptr;
    ViewTransform view;
    RenderOptions options;
    QRect area;            // the pixels painted: the whole image or the clips' bounds; bands cut its rows
    std::vector<QRect> clips; // within the area, the only pixels kept (none: the whole area)
    bool columns = false; // the bands cut the area's columns (a wide strip), not its rows
    int perBand = 0;      // rows (or columns) of a band
    int bandCount = 0;
};

// A band's entities sorted into it and not yet painted, in draw order; ids only, so that nothing read
// from the document is held from one call to the next.
struct BandQueue {
    std::vector<ObjectId> ids;
    size_t at = 0;
    bool empty() const { return at >= ids.size(); }
};

using Clock = std::chrono::steady_clock;

// One call's painting of the bands, shared by the caller and the pool threads helping it. A helper
// that starts after every band was taken finds nothing to do and never touches the drawing, the
// queues or the image; the caller waits until every band was painted before it returns.
struct BandWork {
    std::shared_ptr<BandTarget> target;
    std::vector<BandQueue> *queues = nullptr;
    bool limited = false;
    Clock::time_point deadline;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;
    std::atomic<bool> outOfMemory{false}; // a band ran out: the caller throws it on its own thread

    void paintBand(int index) {
        BandQueue &queue = (*queues)[size_t(index)];
        if (queue.empty())
            return; // the rows hold what they held
        QImage &image = target->image;
        const QRect &area = target->area;
        const int per = target->perBand;
        const QRect band = target->columns
                               ? QRect(area.left() + index * per, area.top(),
                                       std::min(per, area.right() + 1 - (area.left() + index * per)), area.height())
                               : QRect(area.left(), area.top() + index * per, area.width(),
                                       std::min(per, area.bottom() + 1 - (area.top() + index * per)));
        // A device the size of the whole image, unclipped: lines are clipped and stepped, and hatches
        // clipped to their areas, exactly as in one pass. Only the band's pixels are kept.
        QImage &device = scratchImage(image.size(), image.format());
        if (device.isNull())
            return;
        copyPixels(image, &device, band);
        QPainter painter(&device);
        {
            EntityPainter painting(painter, *target->doc, target->view, target->options, band);
            for (int painted = 0; !queue.empty(); ++queue.at, ++painted) {
                // Each band paints a few at least, so that a render always gets on.
                if (limited && painted >= kLeastPerBand && Clock::now() >= deadline)
                    break;
                const ObjectId id = queue.ids[queue.at];
                if (const Entity *entity = target->doc->entity(id))
                    painting.paint(id, *entity);
            }
        }
        painter.end();
        if (target->clips.empty()) {
            copyPixels(device, &image, band);
        } else {
            for (const QRect &clip : target->clips)
                copyPixels(device, &image, clip.intersected(band));
        }
        if (queue.empty()) {
            queue.ids.clear();
            queue.at = 0;
        }
    }

    static void copyPixels(const QImage &from, QImage *to, const QRect &rect) {
        const int bytesPerPixel = from.depth() / 8;
        const size_t offset = size_t(rect.left()) * size_t(bytesPerPixel);
        const size_t bytes = size_t(rect.width()) * size_t(bytesPerPixel);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memcpy(to->scanLine(y) + offset, from.constScanLine(y) + offset, bytes);
    }

    void takeBands() {
        const int bandCount = target->bandCount;
        for (int index = next++; index < bandCount; index = next++) {
            try {
                paintBand(index);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (++done == bandCount)
                allDone.notify_all();
        }
    }
};

// One call's sorting of the next positions of the draw order into the bands, shared by the caller
// and the pool threads helping it: each takes the next range while time remains, sorts it with a sorter
// of its own (reading the document only), and leaves the range's band lists in its place; the caller
// then appends them range by range, so each band keeps the draw order. A range is taken under the lock
// only while time remains, so the ranges sorted are always the first ones. A helper that starts late
// finds nothing to take and touches nothing else.
struct SortWork {
    const Document *doc = nullptr;
    const ViewTransform *view = nullptr;
    const std::vector<Extents> *windows = nullptr;
    ObjectId owner = kNoObject;
    const QVector<ObjectId> *given = nullptr; // else the owner's draw order
    int from = 0, count = 0, rangeCount = 0;
    bool columns = false;
    double first = 0, last = -1; // the area's rows (or columns)
    int perBand = 1, bandCount = 0;
    bool limited = false;
    Clock::time_point sortedBy;
    std::vector<std::vector<std::vector<ObjectId>>> sorted; // per range, per band
    std::mutex mutex;
    std::condition_variable allDone;
    int next = 0, finished = 0;
    bool stopped = false;
    std::atomic<bool> outOfMemory{false};

    int take() {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped || next >= rangeCount)
            return -1;
        if (limited && next > 0 && Clock::now() >= sortedBy) {
            stopped = true;
            return -1;
        }
        return next++;
    }

    void sortRanges() {
        std::unique_ptr<BandSorter> sorter; // made by the thread that uses it: it keeps lookups of its own
        QVector<ObjectId> range;
        for (int index = take(); index >= 0; index = take()) {
            try {
                if (!sorter)
                    sorter = std::make_unique<BandSorter>(*doc, *view, *windows);
                sortRange(index, *sorter, range);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (++finished == next)
                allDone.notify_all();
        }
    }

    void sortRange(int index, BandSorter &sorter, QVector<ObjectId> &range) {
        const int at = from + index * kOrderRange;
        const int length = std::min(kOrderRange, from + count - at);
        std::vector<std::vector<ObjectId>> &bands = sorted[size_t(index)];
        bands.resize(size_t(bandCount));
        range.clear();
        if (given)
            range = given->mid(at, length);
        else
            doc->entitiesInOrder(owner, at, length, &range);
        for (ObjectId id : qAsConst(range)) {
            const Entity *entity = doc->entity(id);
            double top = 0, bottom = 0;
            if (!entity || !sorter.span(id, *entity, columns, &top, &bottom) || bottom < first || top > last)
                continue;
            const int firstBand = int(std::max(first, top) - first) / perBand;
            const int lastBand = int(std::min(last, bottom) - first) / perBand;
            for (int band = firstBand; band <= lastBand; ++band)
                bands[size_t(band)].push_back(id);
        }
    }
};

// One pass over the boxes of the owner's draw order for several windows at once, shared by the caller
// and the pool threads helping it: each takes the next range and leaves, in its place, the range's
// entities that may paint in each window; the caller appends them range by range, so each list keeps
// the draw order. A helper that starts after every range was taken touches nothing.
struct MeetWork {
    const Document *doc = nullptr;
    ObjectId owner = kNoObject;
    std::vector<Extents> windows;
    int positions = 0, rangeCount = 0;
    std::vector<std::vector<QVector<ObjectId>>> found; // per range, per window
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int finished = 0;
    std::atomic<bool> outOfMemory{false};

    void meetRanges() {
        QVector<ObjectId> range;
        for (int index = next++; index < rangeCount; index = next++) {
            try {
                meetRange(index, range);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (++finished == rangeCount)
                allDone.notify_all();
        }
    }

    void meetRange(int index, QVector<ObjectId> &range) {
        const int at = index * kOrderRange;
        range.clear();
        doc->entitiesInOrder(owner, at, std::min(kOrderRange, positions - at), &range);
        std::vector<QVector<ObjectId>> &lists = found[size_t(index)];
        lists.resize(windows.size());
        for (ObjectId id : qAsConst(range)) {
            const Entity *entity = doc->entity(id);
            if (!entity)
                continue;
            const Extents box = doc->entityExtents(id);
            const bool anywhere = reachesAnywhere(*entity, box);
            for (size_t w = 0; w < windows.size(); ++w)
                if (anywhere || windows[w].intersects(box))
                    lists[w].append(id);
        }
    }
};

bool fitsBands(const QImage &image, const ViewTransform &view) {
    return image.size() == view.viewport() && image.devicePixelRatio() == 1 &&
           (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32 ||
            image.format() == QImage::Format_ARGB32);
}

} // namespace

std::vector<QVector<ObjectId>> entitiesMeeting(const Document &doc, ObjectId owner,
                                               const std::vector<Extents> &windows) {
    auto meeting = std::make_shared<MeetWork>();
    MeetWork &w = *meeting;
    w.doc = &doc;
    w.owner = owner;
    w.windows = windows;
    QVector<ObjectId> none;
    w.positions = doc.entitiesInOrder(owner, 0, 0, &none);
    w.rangeCount = (w.positions + kOrderRange - 1) / kOrderRange;
    w.found.resize(size_t(w.rangeCount));
    const int threads = std::min(std::max(1, renderPool()->maxThreadCount()), w.rangeCount);
    startHelpers(threads - 1, [meeting] { meeting->meetRanges(); });
    w.meetRanges();
    {
        std::unique_lock<std::mutex> lock(w.mutex);
        w.allDone.wait(lock, [&] { return w.finished == w.rangeCount; });
    }
    if (w.outOfMemory)
        throw std::bad_alloc();
    std::vector<QVector<ObjectId>> lists(windows.size());
    for (size_t k = 0; k < windows.size(); ++k) {
        int size = 0;
        for (const auto &range : w.found)
            size += range[k].size();
        lists[k].reserve(size);
        for (const auto &range : w.found)
            lists[k] += range[k];
    }
    return lists;
}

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
    bool onePass = false; // an image the bands do not fit: painted by renderDrawing at once
    bool onePassPainted = false;
    bool stale = false;
    bool setUp = false;
    int bandCount = 0; // asked for; 0: from the cores
    int threads = 1;
    bool given = false;    // go through `ids`, not the owner's draw order
    QVector<ObjectId> ids; // the given entities, in draw order
    bool clipped = false;
    std::vector<QRect> clips;     // when clipped: the only pixels painted
    std::vector<Extents> windows; // the world boxes painted
    int positions = 0;     // in the draw order or the given list
    int next = 0;          // the next position to sort into the bands
    std::vector<BandQueue> queues;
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

void BandedRender::setEntities(QVector<ObjectId> ids) {
    State &s = *m_state;
    if (s.setUp)
        return;
    s.given = true;
    s.ids = std::move(ids);
}

void BandedRender::setClip(const QVector<QRect> &pixels) {
    State &s = *m_state;
    if (s.setUp)
        return;
    const QRect all = s.target->image.rect();
    s.clips.clear();
    for (const QRect &clip : pixels)
        if (!clip.intersected(all).isEmpty())
            s.clips.push_back(clip.intersected(all));
    s.clipped = true;
}

Extents BandedRender::clipWindow(const ViewTransform &view, const QRect &pixels) {
    Extents e;
    const QRectF wide = QRectF(pixels).adjusted(-kPenMarginPixels, -kPenMarginPixels, kPenMarginPixels,
                                                kPenMarginPixels);
    e.add(view.toWorld(wide.topLeft()));
    e.add(view.toWorld(wide.bottomRight()));
    return e;
}

// Done by the first paintSome (or total()), not by the paint that shows the first picture. Nothing
// here goes through the entities: the draw order is read a range at a time as it is painted.
void BandedRender::setUp() {
    State &s = *m_state;
    if (s.setUp)
        return;
    s.setUp = true;
    BandTarget &t = *s.target;
    const Document &doc = *t.doc;
    QVector<ObjectId> none;
    s.positions = s.given ? int(s.ids.size()) : doc.entitiesInOrder(s.owner, 0, 0, &none);
    QRect area;
    if (!s.clipped) {
        s.windows.push_back(t.view.visibleWorld());
        area = t.image.rect();
    }
    for (const QRect &clip : s.clips) {
        s.windows.push_back(clipWindow(t.view, clip));
        area |= clip;
    }
    t.area = area;
    t.clips = s.clips;
    // A strip is wanted at once: every core, and its longer side cut.
    const int cores = std::max(1, renderPool()->maxThreadCount());
    s.threads = s.clipped ? cores : std::clamp(s.positions / kEntitiesPerThread + 1, 1, cores);
    t.columns = s.clipped && t.area.width() > t.area.height();
    const int extent = t.columns ? t.area.width() : t.area.height();
    const int bands = s.bandCount > 0 ? std::min(s.bandCount, extent)
                                      : std::min(s.threads * kBandsPerThread, extent / kMinBandRows);
    // A clip (a thin strip) is painted as one band if need be; a whole view that makes one band is
    // painted in one pass.
    if (!fitsBands(t.image, t.view) || (bands < 2 && !s.clipped)) {
        s.onePass = true;
        return;
    }
    QFontMetricsF(QFont()).height(); // the font database is set up here, not by racing helpers
    if (s.owner != doc.modelSpace()) // the sheet's viewports show the model: its caches are filled too
        doc.forEachEntity(doc.modelSpace(), [&](ObjectId id, const Entity &entity) {
            prepareConcurrentPainting(doc, id, entity);
        });
    t.image.bits(); // detached here, before the helpers share its pixels
    if (t.options.fillBackground && !t.area.isEmpty()) {
        QPainter painter(&t.image);
        if (s.clipped) {
            for (const QRect &clip : s.clips)
                painter.fillRect(clip, t.options.background);
        } else {
            painter.fillRect(t.area, t.options.background);
        }
    }
    t.perBand = std::max(1, (extent + std::max(1, bands) - 1) / std::max(1, bands));
    t.bandCount = t.area.isEmpty() ? 0 : (extent + t.perBand - 1) / t.perBand;
    s.queues.resize(size_t(t.bandCount));
}

BandedRender::~BandedRender() = default;

bool BandedRender::paintSome(int countAsked, double timeLimitMs) {
    const Clock::time_point began = Clock::now();
    State &s = *m_state;
    BandTarget &t = *s.target;
    if (s.stale || t.doc->revision() != s.revision) {
        s.stale = true; // what was sorted may be gone
        return false;
    }
    setUp();
    if (s.onePass) { // also when there is nothing to paint: the background is
        if (!s.onePassPainted) {
            QPainter painter(&t.image);
            if (s.clipped) {
                QRegion region;
                for (const QRect &clip : s.clips)
                    region += clip;
                painter.setClipRegion(region);
            }
            if (s.given) {
                if (t.options.fillBackground)
                    painter.fillRect(QRect(QPoint(0, 0), t.view.viewport()), t.options.background);
                renderEntities(painter, *t.doc, s.ids, t.view, t.options);
            } else {
                renderDrawing(painter, *t.doc, s.owner, t.view, t.options);
            }
            s.onePassPainted = true;
            s.next = s.positions;
        }
        return true;
    }
    if (done())
        return true;
    // Sorted into the bands on every thread: the next positions, a range of the draw order at a time.
    // With a time limit, sorting stops at a share of it (a range at least), so painting gets the rest.
    const int count = int(std::min<qint64>(s.positions - s.next, std::max(0, countAsked)));
    if (count > 0 && t.bandCount > 0) {
        auto sorting = std::make_shared<SortWork>();
        SortWork &w = *sorting;
        w.doc = t.doc;
        w.view = &t.view;
        w.windows = &s.windows;
        w.owner = s.owner;
        w.given = s.given ? &s.ids : nullptr;
        w.from = s.next;
        w.count = count;
        w.rangeCount = (count + kOrderRange - 1) / kOrderRange;
        w.columns = t.columns;
        w.first = t.columns ? t.area.left() : t.area.top();
        w.last = t.columns ? t.area.right() : t.area.bottom();
        w.perBand = t.perBand;
        w.bandCount = t.bandCount;
        w.limited = timeLimitMs > 0;
        w.sortedBy = began + std::chrono::microseconds(qint64(timeLimitMs * kSortShare * 1000));
        w.sorted.resize(size_t(w.rangeCount));
        startHelpers(std::min(s.threads, w.rangeCount) - 1, [sorting] { sorting->sortRanges(); });
        w.sortRanges();
        std::unique_lock<std::mutex> lock(w.mutex);
        w.allDone.wait(lock, [&] { return w.finished == w.next; });
        if (w.outOfMemory)
            throw std::bad_alloc();
        for (int index = 0; index < w.next; ++index)
            for (int band = 0; band < t.bandCount; ++band) {
                std::vector<ObjectId> &from = w.sorted[size_t(index)][size_t(band)];
                std::vector<ObjectId> &to = s.queues[size_t(band)].ids;
                to.insert(to.end(), from.begin(), from.end());
            }
        s.next += std::min(count, w.next * kOrderRange);
    }
    if (t.bandCount == 0) { // nothing of the image to paint
        s.next = s.positions;
        return true;
    }
    auto work = std::make_shared<BandWork>();
    work->target = s.target;
    work->queues = &s.queues;
    work->limited = timeLimitMs > 0;
    work->deadline = began + std::chrono::microseconds(qint64(timeLimitMs * 1000));
    startHelpers(std::min(std::max(s.threads, 2), t.bandCount) - 1, [work] { work->takeBands(); });
    work->takeBands();
    std::unique_lock<std::mutex> lock(work->mutex);
    work->allDone.wait(lock, [&] { return work->done == t.bandCount; });
    if (work->outOfMemory)
        throw std::bad_alloc();
    return true;
}

bool BandedRender::done() const {
    const State &s = *m_state;
    return s.setUp && !s.stale && (s.onePass ? s.onePassPainted : s.next >= s.positions && queued() == 0);
}

bool BandedRender::stale() const {
    return m_state->stale || m_state->target->doc->revision() != m_state->revision;
}

int BandedRender::total() {
    setUp();
    return m_state->positions;
}

int BandedRender::remaining() {
    setUp();
    return m_state->positions - m_state->next;
}

int BandedRender::queued() const {
    int n = 0;
    for (const BandQueue &queue : m_state->queues)
        n += int(queue.ids.size() - queue.at);
    return n;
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
    render.paintSome(std::max(1, render.total()));
    image = render.takeImage();
}

} // namespace cad
