// Compares two renders of the same drawing pixel by pixel: the share of pixels that differ, and for
// each differing pixel how far the other image has a drawn pixel (any colour but the background, the
// commonest colour) and a pixel of the same colour. A line drawn one pixel aside gives 1, a missing or
// extra line more; where entities overlap densely, a colour may be covered by another nearby.
// With a third path, writes a picture of the differences: near ones (within 1.5 pixels) yellow, far red.
// Run: build/bin/bench_imagediff <a.png> <b.png> [diff.png]   (exit 1 when the sizes differ or a file is
// unreadable)
#include <QHash>
#include <QImage>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSearch = 8; // farther than this counts as "over 8"

// The distance from (x, y) to the nearest pixel of `image` in `color` (or, with `drawn`, in any colour
// but it), kSearch + 1 when none is that near.
double nearest(const QImage &image, int x, int y, QRgb color, bool drawn = false) {
    double best = kSearch + 1;
    for (int dy = -kSearch; dy <= kSearch; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= image.height())
            continue;
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(yy));
        for (int dx = -kSearch; dx <= kSearch; ++dx) {
            const int xx = x + dx;
            if (xx < 0 || xx >= image.width() || (row[xx] == color) == drawn)
                continue;
            best = std::min(best, std::hypot(double(dx), double(dy)));
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <a.png> <b.png> [diff.png]\n", argv[0]);
        return 2;
    }
    const QImage a = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "cannot compare: unreadable or of different sizes\n");
        return 1;
    }
    QImage marks(a.size(), QImage::Format_RGB32);
    marks.fill(Qt::black);
    QHash<QRgb, int> counts;
    for (int y = 0; y < a.height(); y += 4) // a sample is plenty to find the background
        for (int x = 0; x < a.width(); x += 4)
            ++counts[a.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    long long differing = 0, within1 = 0, within15 = 0, far = 0;
    double largest = 0, largestDrawn = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] == rb[x])
                continue;
            ++differing;
            // Whatever each image shows here should be close by in the other.
            const double d = std::max(nearest(b, x, y, ra[x]), nearest(a, x, y, rb[x]));
            largest = std::max(largest, d);
            const double toDrawn = std::max(ra[x] == background ? 0.0 : nearest(b, x, y, background, true),
                                            rb[x] == background ? 0.0 : nearest(a, x, y, background, true));
            largestDrawn = std::max(largestDrawn, toDrawn);
            within1 += d <= 1;
            within15 += d <= 1.5;
            far += d > kSearch;
            marks.setPixel(x, y, d <= 1.5 ? qRgb(255, 220, 0) : qRgb(255, 0, 0));
        }
    }
    if (argc == 4 && !marks.save(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "could not write %s\n", argv[3]);
        return 1;
    }
    const double total = double(a.width()) * a.height();
    const auto shown = [](double d) {
        return d > kSearch ? QStringLiteral(">%1").arg(kSearch) : QString::number(d, 'f', 2);
    };
    std::printf("pixels %.0f\ndiffering %lld\ndiffering_share %.4f%%\nlargest_distance_to_drawn_px %s\n"
                "same_colour_within_1px %lld\nsame_colour_within_1.5px %lld\nsame_colour_over_%dpx %lld\n"
                "largest_distance_to_same_colour_px %s\n",
                total, differing, 100.0 * differing / total, qPrintable(shown(largestDrawn)), within1,
                within15, kSearch, far, qPrintable(shown(largest)));
    return 0;
}
