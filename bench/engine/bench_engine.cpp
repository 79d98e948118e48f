// Load and render one drawing through the engine: the document reader the control's OpenDwgFile
// uses, then one full render zoomed to the extents through the engine's painting routine, written
// to a PNG (and one render of the paper layout with the most entities, when there is one). Prints the
// load time, the render times and the peak memory. With --save, it then saves the
// drawing through the engine's save path (backup included) and prints the save time.
// With --script, the drawing opens in the engine's control instead and the script's steps are played
// on it as a user's input (scriptrunner.h); the history is printed as it grows, the drawing rendered
// after the last step and saved with --save.
// Run: build/bin/bench_engine <drawing.dxf> <out.png> [WxH] [--script <file>] [--save <path>]
//      (1920x1080 by default)
#include "benchutil.h"
#include "documentfile.h"
#include "renderer.h"
#include "scriptrunner.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

struct Arguments {
    QStringList positional; // drawing, image, size
    QString script, save;
};

// Positional arguments first, then the options, each once with its value; false for anything else.
bool parseArguments(const QStringList &args, Arguments *out) {
    int at = 1;
    for (; at < args.size() && !args[at].startsWith(QLatin1String("--")); ++at)
        out->positional << args[at];
    if (out->positional.size() < 2 || out->positional.size() > 3)
        return false;
    for (; at < args.size(); at += 2) {
        QString *value = args[at] == QLatin1String("--script") ? &out->script
                         : args[at] == QLatin1String("--save") ? &out->save
                                                                : nullptr;
        if (!value || !value->isEmpty() || at + 1 >= args.size() || args[at + 1].isEmpty())
            return false;
        *value = args[at + 1];
    }
    return true;
}

bool wantsScript(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--script") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessNamed();
    // Text rendering needs the font database; a script needs the control's widgets.
    std::unique_ptr<QGuiApplication> app = wantsScript(argc, argv)
                                               ? std::make_unique<QApplication>(argc, argv)
                                               : std::make_unique<QGuiApplication>(argc, argv);
    Arguments parsed;
    if (!parseArguments(app->arguments(), &parsed)) {
        std::fprintf(stderr, "usage: %s <drawing.dxf> <out.png> [WxH] [--script <file>] [--save <path>]\n",
                     argv[0]);
        return 2;
    }
    const QStringList &args = parsed.positional;
    const QString &savePath = parsed.save;
    QSize size(1920, 1080);
    if (args.size() == 3 && !bench::parseSize(args[2], &size)) {
        std::fprintf(stderr, "size must be WxH, e.g. 1920x1080\n");
        return 2;
    }
    if (!parsed.script.isEmpty())
        return bench::runScript({args[0], args[1], size, parsed.script, savePath});
    const double baseline = bench::peakMemoryMiB();
    const double baselineResident = bench::residentMemoryMiB();

    cad::DocumentFile file;
    cad::ReadResult result;
    const double loadMs = bench::millisOf([&] { result = cad::openDocument(args[0], file); });
    if (!result.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(result.error));
        return 1;
    }
    cad::Document &doc = *result.document;
    const double loadedPeak = bench::peakMemoryMiB();
    const double loadedResident = bench::residentMemoryMiB();

    QImage image;
    const cad::RenderOptions options = cad::RenderOptions::fromDocument(doc, cad::RenderOptions().background);
    double renderMs = 0;
    try {
        renderMs = bench::millisOf([&] { image = cad::renderImage(doc, doc.modelSpace(), size, options); });
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "render failed: out of memory\n");
        return 1;
    }
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("entities %d\nskipped %d\nload_ms %.1f\nrender_ms %.1f\nsize %dx%d\n"
                "baseline_mib %.1f\nafter_load_peak_mib %.1f\nloaded_bytes_per_entity %.0f\npeak_mib %.1f\n",
                doc.entityCount(doc.modelSpace()), result.report.skippedCount(), loadMs, renderMs,
                size.width(), size.height(), baseline, loadedPeak,
                (loadedResident - baselineResident) * 1048576.0 / std::max(1, doc.entityCount(doc.modelSpace())),
                bench::peakMemoryMiB());
    // The paper layout with the most entities (its viewports show the model), when there is one.
    cad::ObjectId sheet = cad::kNoObject;
    for (cad::ObjectId layout : doc.layouts())
        if (layout != doc.modelSpace() && doc.entityCount(layout) > (sheet ? doc.entityCount(sheet) : 0))
            sheet = layout;
    if (sheet) {
        const double sheetMs = bench::millisOf([&] { image = cad::renderImage(doc, sheet, size, options); });
        std::printf("layout %s\nlayout_entities %d\nlayout_render_ms %.1f\n", qPrintable(doc.nameOf(sheet)),
                    doc.entityCount(sheet), sheetMs);
    }
    if (!result.report.isClean())
        std::printf("report %s\n", qPrintable(result.report.summary()));
    if (!savePath.isEmpty()) {
        // What saving adds is its own peak over what was resident before it (the render's devices
        // are gone by then).
        const double beforeSave = bench::residentMemoryMiB();
        const bool peakReset = bench::resetPeakMemory();
        cad::Status saved;
        const double saveMs = bench::millisOf([&] { saved = cad::saveDocument(doc, savePath, file, true); });
        if (!saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.message));
            return 1;
        }
        std::printf("save_ms %.1f\nbefore_save_mib %.1f\n", saveMs, beforeSave);
        if (peakReset)
            std::printf("save_peak_mib %.1f\nsave_added_mib %.1f\n", bench::peakMemoryMiB(),
                        bench::peakMemoryMiB() - beforeSave);
    }
    return 0;
}
