/*
 * Turns Python snippets into drawings, drives a DrawWidget over them with synthetic mouse events
 * and reduces the saved result to comparable text lines. The usual path is write, open on the same
 * path, selectAll and saved on the returned view, then linesStartingWith on the summary. Nothing
 * is kept between calls, and failures come back as an error text, a null pointer or an empty list.
 */
#include "ribbondrawing.h"

#include "drawwidget.h"
#include "ezdxf.h"
#include "qaxwidget.h"
#include "viewfixture.h"
#include "zodivozlib.h"

#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace RibbonDrawing {

QString write(const QString &path, const QString &body) {
    bool ok = false;
    QString error;
    // The body is pasted in at column zero, so it must be unindented Python. The path travels as
    // sys.argv[1] and needs no quoting inside the script.
    runPython(QStringLiteral("import sys, ezdxf\n"
                             "doc = ezdxf.new('R2010', setup=True)\n"
                             "doc.layers.remove('Defpoints')\n"
                             "msp = doc.modelspace()\n") +
                  body + QStringLiteral("\ndoc.saveas(sys.argv[1])\n"),
              {path}, &ok, &error);
    // An empty string means success, so a failure without a message gets a generic text.
    return ok ? QString() : (error.isEmpty() ? QStringLiteral("python failed") : error);
}

std::unique_ptr<DrawWidget> open(const QString &path) {
    auto view = std::make_unique<DrawWidget>(ViewFixture::recordFor(path));
    view->resize(900, 600);
    view->show();
    if (!ViewFixture::waitUntilReady(view.get()))
        return nullptr;
    // The spy must exist before the file is opened, or a signal sent during the call would be
    // missed.
    QSignalSpy opened(view.get(), &DrawWidget::resetAttributeSig);
    if (!view->openFileByPath(path))
        return nullptr;
    // wait() only sees a further signal, so it is skipped when one has already arrived.
    if (opened.isEmpty() && !opened.wait(5000))
        return nullptr;
    return view;
}

namespace {
QWidget *engineView(DrawWidget *view) {
    for (QWidget *child : view->GetAxWidget()->findChildren<QWidget *>()) {
        if (child->inherits("cad::DrawingView"))
            return child;
    }
    return nullptr;
}

void mouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

void selectAll(DrawWidget *view) {
    QWidget *target = engineView(view);
    if (!target)
        return;
    // Both corners lie two pixels inside the target: for a width of 900 the last column is 899 and
    // the drag ends at 897.
    const QPoint from(2, 2);
    const QPoint to(target->width() - 3, target->height() - 3);
    mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QStringList saved(DrawWidget *view, const QString &path, QString *error) {
    // With the old file gone, a save that writes nothing makes the read fail instead of returning
    // an earlier result.
    QFile::remove(path);
    if (!ZoDivoZLib::ZoDivoZ(view->GetAxWidget()).SaveDwgFile(path)) {
        *error = QStringLiteral("the engine did not save");
        return {};
    }
    bool ok = false;
    // Attributes an object lacks print as their by-layer values: color=256, linetype=BYLAYER,
    // lw=-1. A layer that is off stores its colour negated, so -1 prints as "off" and color=1.
    const QString out = runPython(QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def rgb(e):
    if e.dxf.hasattr('true_color'):
        return '%d,%d,%d' % ezdxf.colors.int2rgb(e.dxf.true_color)
    return '-'
for e in doc.modelspace():
    print('%s layer=%s color=%d rgb=%s linetype=%s lw=%d' % (e.dxftype(), e.dxf.layer, e.dxf.get('color', 256),
          rgb(e), e.dxf.get('linetype', 'BYLAYER').upper(), e.dxf.get('lineweight', -1)))
for l in doc.layers:
    if l.dxf.name == 'Defpoints':  # ezdxf adds it on reading
        continue
    print('layer %s %s %s %s color=%s rgb=%s' % (l.dxf.name, 'off' if l.is_off() else 'on',
          'frozen' if l.is_frozen() else 'thawed', 'locked' if l.is_locked() else 'unlocked', '*' if l.dxf.hasattr('true_color') else str(abs(l.dxf.color)), rgb(l)))
print('clayer', doc.header.get('$CLAYER', '0'))
)"),
                                  {path}, &ok, error);
    return ok ? out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// A trailing space in the prefix matters: "layer Walls " leaves out a layer named Walls2, which
// "layer Walls" would match.
QStringList linesStartingWith(const QStringList &summary, const QString &prefix) {
    QStringList lines;
    for (const QString &line : summary) {
        if (line.startsWith(prefix))
            lines << line;
    }
    return lines;
}

} // namespace RibbonDrawing
