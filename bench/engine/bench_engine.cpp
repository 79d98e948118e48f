// Load and render one drawing through the engine: the document reader the control's OpenDwgFile
// uses, then one full render zoomed to the extents through the engine's painting routine, written
// to a PNG. Prints the load time, the render time and the peak memory. With --save, it then saves the
// drawing through the engine's save path (backup included) and prints the save time.
// Run: build/bin/bench_engine <drawing.dxf> <out.png> [WxH] [--save <path>]   (1920x1080 by default)
#include "benchutil.h"
#include "documentfile.h"
#include "renderer.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text rendering needs the font database
    QStringList args = app.arguments();
    QString savePath;
    const int saveAt = args.indexOf(QStringLiteral("--save"));
    if (saveAt >= 0) { // after the positional arguments, followed by its path
        if (saveAt != args.size() - 2 || args[saveAt + 1].isEmpty()) {
            std::fprintf(stderr, "usage: %s <drawing.dxf> <out.png> [WxH] [--save <path>]\n", argv[0]);
            return 2;
        }
        savePath = args[saveAt + 1];
        args = args.mid(0, saveAt);
    }
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: %s <drawing.dxf> <out.png> [WxH] [--save <path>]\n", argv[0]);
        return 2;
    }
    QSize size(1920, 1080);
    if (args.size() == 4 && !bench::parseSize(args[3], &size)) {
        std::fprintf(stderr, "size must be WxH, e.g. 1920x1080\n");
        return 2;
    }
    const double baseline = bench::peakMemoryMiB();

    cad::DocumentFile file;
    cad::ReadResult result;
    const double loadMs = bench::millisOf([&] { result = cad::openDocument(args[1], file); });
    if (!result.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(result.error));
        return 1;
    }
    cad::Document &doc = *result.document;
    const double loadedPeak = bench::peakMemoryMiB();

    QImage image;
    const cad::RenderOptions options = cad::RenderOptions::fromDocument(doc, cad::RenderOptions().background);
    const double renderMs =
        bench::millisOf([&] { image = cad::renderImage(doc, doc.modelSpace(), size, options); });
    if (!image.save(args[2], "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("entities %d\nskipped %d\nload_ms %.1f\nrender_ms %.1f\nsize %dx%d\n"
                "baseline_mib %.1f\nafter_load_peak_mib %.1f\npeak_mib %.1f\n",
                doc.entityCount(doc.modelSpace()), result.report.skippedCount(), loadMs, renderMs,
                size.width(), size.height(), baseline, loadedPeak, bench::peakMemoryMiB());
    if (!result.report.isClean())
        std::printf("report %s\n", qPrintable(result.report.summary()));
    if (!savePath.isEmpty()) {
        cad::Status saved;
        const double saveMs = bench::millisOf([&] { saved = cad::saveDocument(doc, savePath, file, true); });
        if (!saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.message));
            return 1;
        }
        std::printf("save_ms %.1f\n", saveMs);
    }
    return 0;
}
