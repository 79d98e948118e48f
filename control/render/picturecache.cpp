#include "picturecache.h"

#include "document.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

constexpr qint64 kRecheckMs = 2000;        // a missing or changed picture file shows within this
constexpr int kMaxLevel = 12;              // halvings of a picture's size
constexpr qint64 kConvertBytes = 64 << 20; // larger pictures are drawn in their own pixel format

int bytesPerPixel(QImage::Format format) {
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 1;
    case QImage::Format_RGB16:
    case QImage::Format_Grayscale16:
        return 2;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
        return 8;
    default:
        return 4;
    }
}

// A Windows drive ("C:\...", "C:/...") or a network share: absolute elsewhere, never found here as is.
bool isForeignAbsolute(const QString &name) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    return drive.match(name).hasMatch() || name.startsWith(QLatin1String("//"));
}

// Half the size each way, each pixel the mean of four: grey pictures stay one byte a pixel.
QImage halvedGrey(const QImage &in) {
    QImage out(std::max(1, in.width() / 2), std::max(1, in.height() / 2), QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        const uchar *a = in.constScanLine(std::min(2 * y, in.height() - 1));
        const uchar *b = in.constScanLine(std::min(2 * y + 1, in.height() - 1));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int x0 = std::min(2 * x, in.width() - 1), x1 = std::min(2 * x + 1, in.width() - 1);
            o[x] = uchar((a[x0] + a[x1] + b[x0] + b[x1] + 2) / 4);
        }
    }
    return out;
}

// A decoded picture brought down to `size` (a halving of its own size).
QImage smaller(QImage image, const QSize &size) {
    if (image.format() == QImage::Format_Grayscale8) {
        while (image.width() > size.width() || image.height() > size.height())
            image = halvedGrey(image);
        return image;
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

std::shared_ptr<PictureCache> PictureCache::of(const Document &doc) {
    return std::static_pointer_cast<PictureCache>(
        doc.viewCache([] { return std::static_pointer_cast<void>(std::make_shared<PictureCache>()); }));
}

QString PictureCache::fileOfDefinition(const DrawingKeep *keep, const std::string &handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string key = handle;
    std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    // A drawing given a new definition (a picture attached) has a new object list: an unknown handle
    // is looked for again once the list changed, even should it sit where the old one was.
    const size_t objects = keep ? keep->objects.size() : 0;
    if (keep != m_indexed || (objects != m_indexedObjects && !m_definitions.count(key))) {
        m_indexed = keep;
        m_indexedObjects = objects;
        m_definitions.clear();
        if (keep) {
            for (const RawRecord &r : keep->objects) {
                if (r.type != "IMAGEDEF")
                    continue;
                std::string own, file;
                for (const RawGroup &g : r.groups) {
                    if (g.code == 5 && own.empty())
                        own = g.value;
                    else if (g.code == 1 && file.empty())
                        file = g.value;
                }
                std::transform(own.begin(), own.end(), own.begin(), ::toupper);
                if (!own.empty())
                    m_definitions[own] = QString::fromStdString(file);
            }
        }
    }
    const auto it = m_definitions.find(key);
    return it == m_definitions.end() ? QString() : it->second;
}

QString PictureCache::resolve(const QString &name, const QString &drawingFolder) {
    const QString key = name + QLatin1Char('\n') + drawingFolder;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_found.find(key);
    if (it != m_found.end() && now - it->checkedAt < kRecheckMs)
        return it->path;
    QString written = name.trimmed();
    written.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList candidates;
    if (!written.isEmpty()) {
        if (QDir::isAbsolutePath(written))
            candidates << written;
        else if (!isForeignAbsolute(written) && !drawingFolder.isEmpty())
            candidates << QDir(drawingFolder).filePath(written);
        const QString bare = written.section(QLatin1Char('/'), -1);
        if (!bare.isEmpty() && !drawingFolder.isEmpty())
            candidates << QDir(drawingFolder).filePath(bare);
    }
    QString path;
    for (const QString &c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isReadable()) {
            path = info.absoluteFilePath();
            break;
        }
    }
    m_found.insert(key, Found{path, now});
    return path;
}

PictureCache::Source PictureCache::sourceOf(const QString &path) {
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    auto it = m_sources.find(path);
    if (it != m_sources.end() && it->modified == modified && it->size == size)
        return *it;
    // New or changed: what it held before is no longer the picture.
    for (auto d = m_decoded.begin(); d != m_decoded.end();) {
        if (d.key().startsWith(path + QLatin1Char('#'))) {
            m_bytes -= d->image.sizeInBytes();
            d = m_decoded.erase(d);
        } else {
            ++d;
        }
    }
    Source s;
    s.modified = modified;
    s.size = size;
    QImageReader reader(path);
    s.natural = reader.size();
    s.format = reader.imageFormat();
    // JPEG pictures are decoded at a smaller size by the decoder itself; others whole, then made smaller.
    s.decodesScaled = reader.format() == "jpeg";
    const qint64 w = s.natural.width(), h = s.natural.height();
    s.readable = reader.canRead() && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
                 decodingCost(s, 0) <= kMaxDecodedBytes;
    m_sources.insert(path, s);
    return s;
}

qint64 PictureCache::decodingCost(const Source &source, int level) {
    const qint64 w = source.natural.width(), h = source.natural.height();
    const qint64 scaled = std::max<qint64>(1, w >> level) * std::max<qint64>(1, h >> level) * 4;
    if (source.decodesScaled) // the decoder's own step may give up to twice each side
        return std::min(w * h * 4, scaled * 4) + scaled;
    const qint64 decoded = w * h * bytesPerPixel(source.format);
    if (level == 0) // drawn in its own format, or converted for drawing when small
        return decoded + (w * h * 4 <= kConvertBytes ? w * h * 4 : 0);
    if (source.format == QImage::Format_Grayscale8)
        return decoded + decoded / 3 + scaled; // halved in its own format
    // Smooth scaling works on 32-bit pixels: anything else is converted whole first.
    const bool wide = bytesPerPixel(source.format) == 4;
    return decoded + (wide ? 0 : w * h * 4) + scaled;
}

QImage PictureCache::picture(const QString &path, const QSizeF &covered, QSize *natural) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Source source = sourceOf(path);
    if (natural)
        *natural = source.natural;
    if (!source.readable)
        return QImage();
    int level = 0;
    while (level < kMaxLevel && (source.natural.width() >> (level + 1)) >= std::max(1.0, covered.width()) &&
           (source.natural.height() >> (level + 1)) >= std::max(1.0, covered.height()))
        ++level;
    const QString key = path + QLatin1Char('#') + QString::number(level);
    auto it = m_decoded.find(key);
    if (it != m_decoded.end()) {
        it->lastUse = ++m_uses;
        return it->image;
    }
    // What decoding really costs at this size (whole pictures are decoded whole, then made smaller)
    // stays within the guard; a picture too costly at this size shows its frame only.
    if (decodingCost(source, level) > kMaxDecodedBytes)
        return QImage();
    // Decoded under the lock: the bands of one paint all want the same picture, decoded once.
    QImageReader reader(path);
    if (reader.size() != source.natural) { // changed since its header was read
        m_sources[path].readable = false;
        return QImage();
    }
    const QSize scaledSize(std::max(1, source.natural.width() >> level),
                           std::max(1, source.natural.height() >> level));
    if (level > 0 && source.decodesScaled)
        reader.setScaledSize(scaledSize);
    QImage image = reader.read();
    if (image.isNull()) { // corrupt: not tried again until the file changes
        m_sources[path].readable = false;
        return QImage();
    }
    if (image.size() != scaledSize)
        image = smaller(std::move(image), scaledSize);
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        qint64(image.width()) * image.height() * 4 <= kConvertBytes)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_decoded.insert(key, Decoded{image, ++m_uses});
    m_bytes += image.sizeInBytes();
    trim();
    return image;
}

void PictureCache::trim() {
    while (m_bytes > kBudgetBytes && m_decoded.size() > 1) {
        auto oldest = m_decoded.begin();
        for (auto d = m_decoded.begin(); d != m_decoded.end(); ++d)
            if (d->lastUse < oldest->lastUse)
                oldest = d;
        m_bytes -= oldest->image.sizeInBytes();
        m_decoded.erase(oldest);
    }
}

} // namespace cad
