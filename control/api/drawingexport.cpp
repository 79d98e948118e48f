/*
 * Renders one layout, fitted to its extents, as an A4 PDF page or a JPEG with a long side of 2000
 * pixels. Both writers build the complete file in a memory buffer and pass it to store as their
 * last step, so a failure while rendering or encoding returns before the target path is touched.
 */
#include "drawingexport.h"

#include "checkedfilewriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <new>

namespace DrawingExport {

namespace {
const int kImageLongSide = 2000; // pixels
const int kPdfResolution = 96;   // the display's resolution, so lineweights keep their size on paper
const int kJpgQuality = 92;

// Both placeholders are filled by one arg call, so a path that itself contains %2 is not taken for
// the second one.
cad::Status failed(const QString &path, const QString &why) {
    return cad::Status::failure(QStringLiteral("无法写入文件“%1”：%2").arg(path, why));
}

// The export is made in memory and written through the checked writer: the old file stays unless
// the new one is wholly on disk.
cad::Status store(const QString &path, const QByteArray &content) {
    const tw::WriteResult written = tw::writeFileChecked(path, content);
    if (!written)
        return cad::Status::failure(written.error);
    return cad::Status::success();
}

QString outOfMemory() {
    return QStringLiteral("内存不足，输出图纸所需的内存超过了本机可用的内存");
}

// Landscape for a drawing wider than high.
bool isWide(const cad::Extents &extents) {
    return extents.valid && extents.width() > extents.height();
}
} // namespace

cad::Status writePdf(const cad::Document &doc, cad::ObjectId layout, const cad::RenderOptions &options,
                     const QString &path) {
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    {
        // The writer lives only in this block, so the PDF is finished before its buffer is read
        // below.
        QPdfWriter pdf(&file);
        pdf.setResolution(kPdfResolution);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(isWide(doc.extents(layout)) ? QPageLayout::Landscape : QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(&pdf))
            return failed(path, QStringLiteral("PDF 无法开始"));
        cad::ViewTransform view;
        // Margins are already excluded: portrait A4 less 10 mm a side is 190 by 277 mm, about 718
        // by 1047 pixels.
        view.setViewport(QSize(pdf.width(), pdf.height()));
        view.zoomToExtents(doc.extents(layout));
        try {
            cad::renderDrawing(painter, doc, layout, view, options);
        } catch (const std::bad_alloc &) {
            painter.end();
            return failed(path, outOfMemory());
        }
        painter.end();
    }
    return store(path, file.data());
}

cad::Status writeJpg(const cad::Document &doc, cad::ObjectId layout, const cad::RenderOptions &options,
                     const QString &path) {
    const cad::Extents extents = doc.extents(layout);
    // Stays 2000 by 1500 when the extents are invalid or have a zero side, which would break the
    // divisions below.
    QSize size(kImageLongSide, kImageLongSide * 3 / 4);
    if (extents.valid && extents.width() > 0 && extents.height() > 0) {
        const double aspect = extents.height() / extents.width();
        // Extents 400 wide and 100 high have aspect 0.25 and give 2000 by 500; at aspect 0.01 the
        // height would be 20 and is raised to 64.
        size = aspect > 1 ? QSize(qMax(64, int(kImageLongSide / aspect)), kImageLongSide)
                          : QSize(kImageLongSide, qMax(64, int(kImageLongSide * aspect)));
    }
    QImage image;
    try {
        image = cad::renderImage(doc, layout, size, options).convertToFormat(QImage::Format_RGB32);
    } catch (const std::bad_alloc &) {
        return failed(path, outOfMemory());
    }
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QImageWriter writer(&file, "jpg");
    writer.setQuality(kJpgQuality);
    if (!writer.write(image))
        return failed(path, writer.errorString());
    return store(path, file.data());
}

} // namespace DrawingExport
