/*
 * Builds the test drawings by running short ezdxf scripts through one helper, whose empty-or-error
 * text both writers return as their own result.
 */
#include "drawingfixture.h"

#include "ezdxf.h"

namespace DrawingFixture {

namespace {
// The path reaches the script as sys.argv[1]. A failure without error text still returns a
// message, because an empty string means success to the callers.
QString run(const QString &script, const QString &path) {
    bool ok = false;
    QString error;
    runPython(script, {path}, &ok, &error);
    return ok ? QString() : (error.isEmpty() ? QStringLiteral("python failed") : error);
}
} // namespace

QString writeLayered(const QString &path) {
    return run(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')  # layer true colours need R2004 or later
walls = doc.layers.add('Walls')
walls.rgb = (10, 20, 30)
doc.layers.add('Hidden', color=3).off()
doc.layers.add('Frozen', color=4).freeze()
doc.layers.add('Locked', color=5).lock()
doc.layers.add('VxDimLayer', color=2)
doc.layers.add('图层一', color=6)
msp = doc.modelspace()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 50), 20, dxfattribs={'layer': '0', 'color': 1})
msp.add_text('标注', dxfattribs={'layer': 'VxDimLayer', 'height': 2.5})
doc.saveas(sys.argv[1])
)"),
               path);
}

QString writeOther(const QString &path) {
    return run(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
doc.layers.add('Other', color=1)
doc.modelspace().add_line((0, 0), (10, 10), dxfattribs={'layer': 'Other'})
doc.saveas(sys.argv[1])
)"),
               path);
}

} // namespace DrawingFixture
