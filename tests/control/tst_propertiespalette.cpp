// The properties palette (Vx_Properties) driven through its widgets on the real engine: what it
// shows of the selection, edits of general properties and of one object's geometry, values the
// objects do not share, locked layers, refused values, the current properties with nothing
// selected, Cancel and undo. The saved drawing is read back by ezdxf.
#include "drawcontrol.h"
#include "ezdxf.h"
#include "modaldriver.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

using Drive = std::function<void(QWidget *palette)>;
// Lets a std::function travel in a QVariant, which the "drive" column of the test data needs. It
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Drive)

namespace {

// A line and a text on A, a circle on B, a line on the locked layer L.
const char kFixture[] = R"(
import sys, ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('A', color=3)
doc.layers.add('B', color=4)
doc.layers.add('L', color=5).lock()
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'A', 'color': 1})
msp.add_circle((5, 5), 2, dxfattribs={'layer': 'B'})
msp.add_text('旧', dxfattribs={'layer': 'A', 'height': 2.5})
msp.add_line((0, 20), (10, 20), dxfattribs={'layer': 'L'})
doc.saveas(sys.argv[1])
)";

// Editors are found by object name and class: editor<QLineEdit>(p, "end.x") looks for a QLineEdit
// named editor_end.x. A wrong key or a wrong type both end in the warning and a null result.
template <typename T> T *editor(QWidget *palette, const char *key) {
    T *widget = palette->findChild<T *>(QStringLiteral("editor_") + QLatin1String(key));
    if (!widget)
        qWarning("no editor for %s", key);
    return widget;
}

// Types into a line as an input method commits text (simulated keys take Latin-1 only).
void type(QWidget *palette, const char *key, const QString &text) {
    QLineEdit *line = editor<QLineEdit>(palette, key);
    // The committed text replaces the selection. Without this it would be inserted beside the old
    // value, such as 10.0000.
    line->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent() delivers at once, so the text is in place when the helper returns and the next
    // step can press OK.
    QApplication::sendEvent(line, &commit);
}

void choose(QWidget *palette, const char *key, const QString &text) {
    auto *box = editor<QComboBox>(palette, key);
    const int index = box->findText(text);
    // On failure this leaves only the helper; the calling drive goes on, with the failure
    // recorded.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    emit box->activated(index);
}

// The handler has to be set before the button is clicked, because the click is what opens the
// chooser. It presses the button for the index, toolButton_aci_30 for 30, and then the chooser's
// own OK.
void chooseColor(QWidget *palette, int index) {
    whenModalShown([index](QWidget *chooser) {
        chooser->findChild<QToolButton *>(QStringLiteral("toolButton_aci_%1").arg(index))->click();
        chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    editor<QPushButton>(palette, "color")->click();
}

void ok(QWidget *palette) {
    palette->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

QString objects(QWidget *palette) {
    return palette->findChild<QLabel *>(QStringLiteral("label_objects"))->text();
}

} // namespace

class TestPropertiesPalette : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void edits_data();
    void edits();

  private:
    void select(const QStringList &types);
    QString check(const QString &assertions);

    // Holds the fixture and the saved drawing, and removes both with the directory when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_fixture;
    std::unique_ptr<DrawControl> m_control;
};

// The fixture is written once by Python. It is only read afterwards, since check() saves under
// another name.
void TestPropertiesPalette::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath(QStringLiteral("fixture.dxf"));
    bool written = false;
    QString error;
    runPython(QString::fromUtf8(kFixture), {m_fixture}, &written, &error);
    QVERIFY2(written, qPrintable(error));
}

// Each row gets a new control with the fixture opened again, so the edits, current properties and
// undo steps of one row cannot reach the next.
void TestPropertiesPalette::init() {
    m_control = std::make_unique<DrawControl>();
    QVERIFY2(m_control->OpenDwgFile(m_fixture), qPrintable(m_control->LastFileMessage()));
}

void TestPropertiesPalette::cleanup() {
    m_control.reset();
}

// Selects the entities of these DXF types, in drawing order ("LINE" twice: both lines).
void TestPropertiesPalette::select(const QStringList &types) {
    QVector<cad::ObjectId> ids;
    {
        // The document is read under the drawing's lock. The inner block releases it before
        // setPickFirst() is called.
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        const cad::Document &doc = *m_control->drawing()->document;
        // A copy that shrinks with each match, so one entry selects one entity: a single "LINE"
        // takes just the first line, and the one on the locked layer is left out.
        QStringList wanted = types;
        for (cad::ObjectId id : doc.entities(doc.modelSpace())) {
            const int at = wanted.indexOf(cad::entityTypeName(*doc.entity(id)));
            if (at >= 0) {
                ids << id;
                wanted.removeAt(at);
            }
        }
    }
    // An empty list of types arrives here as an empty selection, which the row for the current
    // properties relies on.
    m_control->setPickFirst(ids);
}

// Saves the drawing and runs the assertions on it with ezdxf; "" when they hold.
QString TestPropertiesPalette::check(const QString &assertions) {
    const QString path = m_dir.filePath(QStringLiteral("saved.dxf"));
    // Removes the drawing of the row before, so that assertions can never pass on an old file.
    QFile::remove(path);
    if (!m_control->SaveDwgFile(path))
        return m_control->LastFileMessage();
    bool ok = false;
    QString error;
    // Sets up the names that the assertions use. Lines come in drawing order: lines[0] is the one
    // on A, lines[1] the one on the locked L. The row's text follows directly, so it must be
    // Python at top level.
    runPython(QStringLiteral("import sys, ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\nmsp = doc.modelspace()\n"
                             "lines = msp.query('LINE')\ncircle = msp.query('CIRCLE')[0]\ntext = msp.query('TEXT')[0]\n") +
                  assertions,
              {path}, &ok, &error);
    return ok ? QString() : error;
}

// Each drive runs while the palette is open and has to close it itself, with OK or Cancel. The
// assertions look at the saved file, and many also name a value that was not edited, to catch a
// palette that writes more than was changed.
void TestPropertiesPalette::edits_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("shows"); // the palette's line naming the objects
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<QString>("typedAfter"); // typed on the command line after the palette closed
    QTest::addColumn<QString>("message");    // a line the command line must show, "" none
    QTest::addColumn<QString>("assertions");

    // The colour was not touched, so it must stay at the fixture's 1 although the layer changes.
    QTest::newRow("one line: its end and its layer")
        << QStringList{"LINE"} << "直线" << Drive([](QWidget *p) {
               QCOMPARE(editor<QLineEdit>(p, "end.x")->text(), QStringLiteral("10.0000"));
               type(p, "end.x", QStringLiteral("20"));
               choose(p, "layer", QStringLiteral("B"));
               ok(p);
           })
        << "" << ""
        << "assert lines[0].dxf.end == (20, 0, 0) and lines[0].dxf.layer == 'B' and lines[0].dxf.color == 1";
    // Only y is typed, so the centre goes from (5, 5) to (5, -3) and x must survive.
    QTest::newRow("a circle's radius and centre")
        << QStringList{"CIRCLE"} << "圆" << Drive([](QWidget *p) {
               type(p, "radius", QStringLiteral("7.5"));
               type(p, "center.y", QStringLiteral("-3"));
               ok(p);
           })
        << "" << "" << "assert circle.dxf.radius == 7.5 and circle.dxf.center == (5, -3, 0)";
    QTest::newRow("a text's content and height")
        << QStringList{"TEXT"} << "单行文字" << Drive([](QWidget *p) {
               type(p, "text", QStringLiteral("新的文字"));
               type(p, "height", QStringLiteral("5"));
               ok(p);
           })
        << "" << "" << "assert text.dxf.text == '新的文字' and text.dxf.height == 5";
    // The refusal shows as a line on the command line, and the file must still hold the fixture's
    // radius of 2.
    QTest::newRow("a radius of zero is refused, nothing changes")
        << QStringList{"CIRCLE"} << "圆" << Drive([](QWidget *p) {
               type(p, "radius", QStringLiteral("0"));
               ok(p);
           })
        << "" << "半径必须大于零。" << "assert circle.dxf.radius == 2";
    // The line has colour 1 on layer A, the circle ByLayer on B, so both editors show the text for
    // mixed values. Only the colour is chosen; the untouched layer editor must not write that
    // text, so the line stays on A.
    QTest::newRow("two kinds: a colour they do not share, given to both")
        << QStringList{"LINE", "CIRCLE"} << "全部 (2)" << Drive([](QWidget *p) {
               QCOMPARE(editor<QPushButton>(p, "color")->text(), QStringLiteral("*多种*"));
               QCOMPARE(editor<QComboBox>(p, "layer")->currentText(), QStringLiteral("*多种*"));
               QVERIFY(!p->findChild<QWidget *>(QStringLiteral("editor_radius"))); // geometry of one only
               chooseColor(p, 30);
               ok(p);
           })
        << "" << "" << "assert lines[0].dxf.color == 30 and circle.dxf.color == 30 and lines[0].dxf.layer == 'A'";
    // Both lines are given colour 6. The one on A takes it; the one on L keeps 256, ByLayer, and
    // is counted in the message.
    QTest::newRow("an object on a locked layer is left alone")
        << QStringList{"LINE", "LINE"} << "直线 (2)" << Drive([](QWidget *p) {
               chooseColor(p, 6);
               ok(p);
           })
        << "" << "1 个对象在锁定的图层上，未修改。" << "assert [l.dxf.color for l in lines] == [6, 256]";
    // With no object to change, the choices go into the drawing's header as the current layer and
    // colour, and the existing entities keep theirs.
    QTest::newRow("nothing selected: the current properties")
        << QStringList() << "无选择" << Drive([](QWidget *p) {
               choose(p, "layer", QStringLiteral("B"));
               chooseColor(p, 2);
               ok(p);
           })
        << "" << ""
        << "assert doc.header['$CLAYER'] == 'B' and doc.header['$CECOLOR'] == 2\n"
           "assert lines[0].dxf.layer == 'A' and circle.dxf.layer == 'B' and lines[0].dxf.color == 1";
    QTest::newRow("Cancel changes nothing")
        << QStringList{"LINE"} << "直线" << Drive([](QWidget *p) {
               type(p, "end.x", QStringLiteral("20"));
               p->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
           })
        << "" << "" << "assert lines[0].dxf.end == (10, 0, 0)";
    // Three edits under one OK: a single U must bring back the start point, the layer and the
    // colour together.
    QTest::newRow("the edits are one undo step")
        << QStringList{"LINE"} << "直线" << Drive([](QWidget *p) {
               type(p, "start.x", QStringLiteral("-5"));
               choose(p, "layer", QStringLiteral("B"));
               chooseColor(p, 3);
               ok(p);
           })
        << "U" << "" << "assert lines[0].dxf.start == (0, 0, 0) and lines[0].dxf.layer == 'A' and lines[0].dxf.color == 1";
}

void TestPropertiesPalette::edits() {
    QFETCH(QStringList, selection);
    QFETCH(QString, shows);
    QFETCH(Drive, drive);
    QFETCH(QString, typedAfter);
    QFETCH(QString, message);
    QFETCH(QString, assertions);
    select(selection);
    quint64 mark = 0;
    // Called for its mark alone: the second call then returns what was said since this point,
    // without the lines from opening the drawing.
    m_control->historySince(&mark);
    // The checks in the handler run only if the palette appears. Without this flag a command that
    // opened nothing would skip them unnoticed.
    bool shown = false;
    whenModalShown([&](QWidget *palette) {
        shown = true;
        QCOMPARE(palette->windowTitle(), QStringLiteral("特性"));
        QCOMPARE(objects(palette), shows);
        drive(palette);
    });
    QVERIFY(m_control->SendStringToExecute(QStringLiteral("Vx_Properties")));
    QVERIFY2(shown, "the palette did not show");
    QString running;
    QVERIFY2(!m_control->IsRuningCommand(running), qPrintable(running));
    // Typed once the palette's command has ended, so that U undoes that command.
    if (!typedAfter.isEmpty())
        QVERIFY(m_control->SendStringToExecute(typedAfter));
    // contains() below compares whole lines, so a row's message must be the full text of a line
    // and not a part of it.
    const QStringList said = m_control->historySince(&mark);
    if (!message.isEmpty())
        QVERIFY2(said.contains(message), qPrintable(said.join(QLatin1Char('|'))));
    const QString problems = check(assertions);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestPropertiesPalette)
#include "tst_propertiespalette.moc"
