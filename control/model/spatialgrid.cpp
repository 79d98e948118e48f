/*
 * Finds the items whose boxes meet a query box by looking only at the grid cells it touches.
 * build() lays the item indexes out cell by cell in one flat array, and update() and append()
 * change the item list and m_moved but leave the cells alone. Both queries go through visit(),
 * which checks the large items, the moved ones and then the cells. An index can turn up in several
 * of these places, so a stamp per item lets each be considered once per query.
 */
#include "spatialgrid.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {
// A box over more than this many cells goes to m_large: 16 by 16 cells (256) is still entered in
// each cell, 17 by 16 (272) is not.
constexpr int kLargeCellCount = 256;
// Moved items every query checks before a build is due: a few thousand cost a pick well under a
// millisecond, and a build of a million items costs hundreds.
constexpr size_t kMovedBeforeBuild = 4096;

// The cell of a coordinate, clamped to the grid; worked out in double, so that a coordinate near the
// double limit (or a span that overflows to infinity) never turns a NaN or an infinity into an int.
int cellOf(double v, double origin, double cell, int n) {
    const double c = (v - origin) / cell;
    // Written as a negated test so that a NaN also lands in cell 0.
    if (!(c >= 0))
        return 0;
    // The upper edge of the bounds divides to n, one past the last cell; with n = 4, a c of 4 or
    // of infinity gives cell 3.
    if (c >= n - 1)
        return n - 1;
    return int(c);
}
} // namespace

void SpatialGrid::build(std::vector<std::pair<ObjectId, Extents>> items) {
    m_items = std::move(items);
    m_bounds = Extents();
    for (const auto &it : m_items)
        m_bounds.add(it.second);
    m_cellStart.clear();
    m_cellItems.clear();
    m_large.clear();
    m_moved.clear();
    m_seen.assign(m_items.size(), 0);
    m_stamp = 0;
    m_nx = m_ny = 0;
    // Cell numbers are worked out from this copy, which must stay as built while m_bounds grows
    // with later updates.
    m_cellBounds = m_bounds;
    if (m_items.empty() || !m_bounds.valid)
        return;
    // Aims at about two items per cell: 800 items give a side of 20, so 400 cells.
    const double side = std::max(1.0, std::sqrt(double(m_items.size()) / 2.0));
    m_nx = m_ny = std::clamp(int(side), 1, 1024);
    // The floor keeps the cell size above zero when all the items lie on one vertical or
    // horizontal line.
    const double w = std::max(m_bounds.width(), 1e-9), h = std::max(m_bounds.height(), 1e-9);
    m_cellW = w / m_nx;
    m_cellH = h / m_ny;
    auto cellRange = [this](const Extents &e, int *x0, int *y0, int *x1, int *y1) {
        *x0 = cellOf(e.minX, m_cellBounds.minX, m_cellW, m_nx);
        *x1 = cellOf(e.maxX, m_cellBounds.minX, m_cellW, m_nx);
        *y0 = cellOf(e.minY, m_cellBounds.minY, m_cellH, m_ny);
        *y1 = cellOf(e.maxY, m_cellBounds.minY, m_cellH, m_ny);
    };
    // The extra last entry lets m_cellStart[c + 1] end the last cell's range as well: counts of 2,
    // 0 and 3 give starts 0, 2, 2, 5.
    std::vector<int> counts(size_t(m_nx) * m_ny + 1, 0);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].second.valid)
            continue; // in no cell: never found until it has a box again
        int x0, y0, x1, y1;
        cellRange(m_items[i].second, &x0, &y0, &x1, &y1);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kLargeCellCount) {
            m_large.push_back(int(i));
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ++counts[size_t(y) * m_nx + x];
    }
    m_cellStart.assign(counts.size(), 0);
    for (size_t c = 1; c < counts.size(); ++c)
        m_cellStart[c] = m_cellStart[c - 1] + counts[c - 1];
    m_cellItems.assign(size_t(m_cellStart.back()), 0);
    // The next free place of each cell. This pass must skip the same items as the counting pass,
    // or entries would run into the next cell's range.
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].second.valid)
            continue;
        int x0, y0, x1, y1;
        cellRange(m_items[i].second, &x0, &y0, &x1, &y1);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kLargeCellCount)
            continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_cellItems[size_t(fill[size_t(y) * m_nx + x]++)] = int(i);
    }
}

void SpatialGrid::update(int index, const Extents &box) {
    m_items[size_t(index)].second = box;
    m_bounds.add(box);
    // An item updated twice is listed twice, which the stamp in visit() makes harmless; both
    // entries count towards wantsBuild().
    m_moved.push_back(index);
}

int SpatialGrid::append(ObjectId id, const Extents &box) {
    m_items.emplace_back(id, box);
    m_seen.push_back(0);
    m_bounds.add(box);
    const int index = int(m_items.size()) - 1;
    m_moved.push_back(index);
    return index;
}

bool SpatialGrid::wantsBuild() const {
    // For a million items the limit is 4096 + 15625 = 19721 entries.
    return m_moved.size() > kMovedBeforeBuild + m_items.size() / 64;
}

void SpatialGrid::query(const Extents &box, std::vector<ObjectId> &out) const {
    visit(box, [&](int i) { out.push_back(m_items[size_t(i)].first); });
}

void SpatialGrid::queryIndexes(const Extents &box, std::vector<int> &out) const {
    const size_t first = out.size();
    visit(box, [&](int i) { out.push_back(i); });
    // Sorts only what this call appended, leaving earlier entries of `out` in place.
    std::sort(out.begin() + std::ptrdiff_t(first), out.end());
}

template <typename Found> void SpatialGrid::visit(const Extents &box, Found found) const {
    if (m_items.empty() || !box.intersects(m_bounds))
        return;
    // Raising the stamp forgets the previous query's marks without clearing them. Since this
    // writes to the grid, queries on one grid must not overlap, nor may `found` start another.
    // When the counter wraps to 0, the value of unmarked items, the marks are cleared and it
    // restarts at 1.
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    auto consider = [&](int i) {
        if (m_seen[size_t(i)] == m_stamp)
            return;
        m_seen[size_t(i)] = m_stamp;
        if (m_items[size_t(i)].second.intersects(box))
            found(i);
    };
    for (int i : m_large)
        consider(i);
    for (int i : m_moved)
        consider(i);
    if (m_nx == 0)
        return; // built empty: only moved items
    // Without this test cellOf() would clamp an outside box to the border cells and check their
    // items for nothing.
    if (!box.intersects(m_cellBounds))
        return; // the cells hold nothing there
    const int x0 = cellOf(box.minX, m_cellBounds.minX, m_cellW, m_nx);
    const int x1 = cellOf(box.maxX, m_cellBounds.minX, m_cellW, m_nx);
    const int y0 = cellOf(box.minY, m_cellBounds.minY, m_cellH, m_ny);
    const int y1 = cellOf(box.maxY, m_cellBounds.minY, m_cellH, m_ny);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t c = size_t(y) * m_nx + x;
            for (int k = m_cellStart[c]; k < m_cellStart[c + 1]; ++k)
                consider(m_cellItems[size_t(k)]);
        }
    }
}

} // namespace cad
