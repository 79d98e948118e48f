/*
 * Test support in two halves: Python scripts that create a drawing and summarise a saved one
 * independently of the view, and helpers that reach the widget inside a view and wait for its
 * start-up. Scripts get paths as arguments, not as inserted text, so quotes in a path cannot break
 * them.
 */
#include "viewfixture.h"

#include "drawingpath.h"
#include "drawwidget.h"
#include "ezdxf.h"
#include "qaxwidget.h"
#include "zodivozlib.h"

#include <QtTest>

namespace ViewFixture {

QString writeDrawing(const QString &path, const QStringList &layouts) {
    bool ok = false;
    QString error;
    // A name that is already a layout is skipped, so passing "Layout1" does no harm.
    runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('Walls', color=3)
msp = doc.modelspace()
msp.add_line((0, 0), (100, 50), dxfattribs={'layer': 'Walls'})
msp.add_circle((50, 50), 20, dxfattribs={'layer': '0', 'color': 1})
for name in sys.argv[2:]:
    if name not in doc.layouts:
        doc.layouts.new(name)
doc.saveas(sys.argv[1])
)"),
              QStringList{path} + layouts, &ok, &error);
    // An empty result means success, so a failure without a message still needs some text.
    return ok ? QString() : (error.isEmpty() ? QStringLiteral("python failed") : error);
}

QString ezdxfSummary(const QString &path, QString *error) {
    bool ok = false;
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def p(v):
    return '%g,%g' % (v[0], v[1])
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        print('LINE', e.dxf.layer, p(e.dxf.start), p(e.dxf.end))
    elif t == 'CIRCLE':
        print('CIRCLE', e.dxf.layer, p(e.dxf.center), '%g' % e.dxf.radius)
    else:
        print(t, e.dxf.layer)
for layer in doc.layers:
    print('layer', layer.dxf.name, 'off' if layer.is_off() else 'on')
print('layouts', ' '.join(doc.layout_names_in_taborder()))
)"),
                                  {path}, &ok, error);
    return ok ? out : QString();
}

QWidget *keyTarget(DrawWidget *view) {
    QWidget *target = view->GetAxWidget();
    // Qt hands focus along the proxy chain, so keys must go to its last widget.
    while (target->focusProxy())
        target = target->focusProxy();
    return target;
}

FileParam recordFor(const QString &path) {
    return localDrawingRecord(path);
}

// Keeps the event loop running while it polls and returns false after five seconds.
bool waitUntilReady(DrawWidget *view) {
    // The view turns command-line reports on when the control is ready.
    return QTest::qWaitFor(
        [view] {
            return ZoDivoZLib::ZoDivoZ(view->GetAxWidget())
                .Iniset()
                .contains(QLatin1String("ENABLECOMMADLINEINFO=Y"));
        },
        5000);
}

} // namespace ViewFixture
