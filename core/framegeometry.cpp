/*
 * Computes frame rectangles for edge drags, title bar moves and restoring from the maximised
 * state. A resize looks up which edges its code drags, derives the new size from the cursor,
 * applies the fixed limits and then the window's own minimum, and places the corner last, because
 * that depends on the final size. The functions keep no state; callers pass in the geometry and
 * apply the result.
 */
#include "framegeometry.h"

#include "pullpos.h"

#include <algorithm>

namespace {

// Which edges a code drags, and whether a size below the limits clamps rather than drops.
struct EdgeRule {
    int code;
    bool left, top, right, bottom;
    bool clampsToLimits;
};

constexpr EdgeRule kEdgeRules[] = {
    {PullTopLeft, true, true, false, false, false},  {PullTop, false, true, false, false, false},
    {PullTopRight, false, true, true, false, false}, {PullLeft, true, false, false, false, false},
    {PullRight, false, false, true, false, false},   {PullBottomLeft, true, false, false, true, false},
    {PullBottom, false, false, false, true, false},  {PullBottomRight, false, false, true, true, true},
};

const EdgeRule *ruleFor(int code) {
    for (const EdgeRule &rule : kEdgeRules)
        if (rule.code == code)
            return &rule;
    return nullptr;
}

} // namespace

std::optional<QRect> resizedFrameGeometry(const QRect &current, const QPoint &mouseNow, int pullPos,
                                          const QSize &minimumSize) {
    const EdgeRule *rule = ruleFor(pullPos);
    if (!rule || mouseNow.y() < 0)
        return std::nullopt;

    const int x = current.x(), y = current.y(), w = current.width(), h = current.height();
    const int cx = mouseNow.x(), cy = mouseNow.y();
    const bool horizontal = rule->left || rule->right;
    const bool vertical = rule->top || rule->bottom;

    // With x = 100 and w = 800, dragging the left edge to cx = 150 gives 800 + 100 - 150 = 750;
    // dragging the right edge to cx = 1000 gives 900.
    int width = rule->left ? w + x - cx : rule->right ? cx - x : w;
    int height = rule->top ? h + y - cy : rule->bottom ? cy - y : h;

    // A dragged dimension below its limit drops the request; an undragged one is only raised.
    if (rule->clampsToLimits || !horizontal)
        width = std::max(width, kResizeWidthLimit);
    if (rule->clampsToLimits || !vertical)
        height = std::max(height, kResizeHeightLimit);
    if (width < kResizeWidthLimit || height < kResizeHeightLimit)
        return std::nullopt;

    // The default QSize() is -1 by -1, so it changes nothing here.
    width = std::max(width, minimumSize.width());
    height = std::max(height, minimumSize.height());

    // The edges that are not dragged keep their place.
    const int left = rule->left ? x + w - width : x;
    const int top = rule->top ? y + h - height : y;
    return QRect(left, top, width, height);
}

QPoint movedFramePosition(const QPoint &dragStart, const QPoint &displacement) {
    QPoint target = dragStart + displacement;
    if (target.y() < 0)
        target.setY(0);
    return target;
}

QRect restoredFrameGeometry(const QRect &remembered, const QSize &minimumSize, const QRect &available) {
    // Only a rectangle that reaches the area's size in both directions is rejected as too large;
    // one that is full height but narrower is still restored.
    const bool usable = remembered.isValid() && remembered.intersects(available) &&
                        (remembered.width() < available.width() || remembered.height() < available.height());
    if (usable)
        return remembered;
    // The area bounds the size last, so it wins over a larger minimum. An area of 1920 by 1080
    // gives 1440 by 810.
    const QSize size = (available.size() * 3 / 4).expandedTo(minimumSize).boundedTo(available.size());
    QRect result(QPoint(), size);
    result.moveCenter(available.center());
    return result;
}
