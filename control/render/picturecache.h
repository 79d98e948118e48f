#pragma once

// The pictures a drawing's IMAGE entities show, decoded once and kept per document (Document::viewCache)
// at the sizes they were drawn at: a picture is decoded at the smallest halving of its own size that
// still covers the pixels it is drawn on, so a far-away picture costs little memory. Picture files are
// hostile input: their size is read from the header first and pictures too large to decode safely, or
// unreadable, are refused (the frame still shows). What decoding costs is counted as it really is: the
// bytes per pixel of the format decoding gives, and what making it smaller takes (JPEG pictures are
// decoded small; other pictures are decoded whole, then made smaller). Safe to use from several render
// threads at once.

#include "rawgroups.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace cad {

class Document;

class PictureCache {
  public:
    // The document's cache, made on first use.
    static std::shared_ptr<PictureCache> of(const Document &doc);

    // The file name an IMAGEDEF object (by handle) holds, as written in the drawing; empty when none.
    QString fileOfDefinition(const DrawingKeep *keep, const std::string &handle);
    // The picture file a drawing names, looked for as written (absolute, or relative to the drawing's
    // folder, "\" as separator) and then by its bare name in the drawing's folder; empty when missing.
    QString resolve(const QString &name, const QString &drawingFolder);
    // The picture at `path` decoded to cover `covered` pixels (at most its own size); `natural`
    // receives its own size. A null image when the file cannot be read or is too large.
    QImage picture(const QString &path, const QSizeF &covered, QSize *natural);

    // Caps, also for the tests: the largest picture decoded, and the memory kept for decoded pictures.
    static constexpr int kMaxSide = 20000;
    static constexpr qint64 kMaxDecodedBytes = 256ll << 20;
    static constexpr qint64 kBudgetBytes = 384ll << 20;

  private:
    struct Source {
        QSize natural;
        QImage::Format format = QImage::Format_Invalid; // what decoding it gives
        bool decodesScaled = false; // its decoder makes it smaller as it decodes
        QDateTime modified;
        qint64 size = -1;
        bool readable = false;
    };
    // The memory decoding it at a halving `level` of its size takes, at its peak.
    static qint64 decodingCost(const Source &source, int level);
    struct Decoded {
        QImage image;
        quint64 lastUse = 0;
    };
    struct Found {
        QString path;
        qint64 checkedAt = 0;
    };
    Source sourceOf(const QString &path); // caller holds m_mutex
    void trim();                          // caller holds m_mutex

    std::mutex m_mutex;
    const DrawingKeep *m_indexed = nullptr;
    size_t m_indexedObjects = 0;
    std::unordered_map<std::string, QString> m_definitions; // upper-case handle -> file name
    QHash<QString, Found> m_found;                          // name + folder -> path ("" = missing)
    QHash<QString, Source> m_sources;                       // path -> what its header said
    QHash<QString, Decoded> m_decoded;                      // path + level -> picture
    qint64 m_bytes = 0;
    quint64 m_uses = 0;
};

} // namespace cad
