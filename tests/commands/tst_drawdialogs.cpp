// The draw commands whose work is a dialog, driven through their widgets against the engine: the
// point style (Vx_ddptype) and quick select (Vx_QuickSelect). Results are read back by ezdxf.
#include "drawcontrol.h"
#include "enginescript.h"
#include "ezdxf.h"
#include "modaldriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

using Driver = std::function<void(QWidget *dialog)>;
// Lets a std::function be a test data column and be fetched with QFETCH. It has to stand at global
// scope, outside the unnamed namespace, and before the first use as a column.
Q_DECLARE_METATYPE(Driver)

namespace {

// Two red lines and a circle on layer A, a line and a green circle on B, a line on the locked layer L.
const char *const kFixture = R"(
import sys, ezdxf
doc = ezdxf.new('R2010', setup=True)
doc.layers.add('A', color=1)
doc.layers.add('B', color=5)
doc.layers.add('L').lock()
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'A'})
msp.add_line((0, 5), (10, 5), dxfattribs={'layer': 'A', 'color': 1})
msp.add_circle((20, 0), 3, dxfattribs={'layer': 'A'})
msp.add_line((0, 10), (10, 10), dxfattribs={'layer': 'B', 'linetype': 'DASHED'})
msp.add_circle((20, 10), 3, dxfattribs={'layer': 'B', 'color': 3})
msp.add_line((0, 20), (10, 20), dxfattribs={'layer': 'L'})
doc.saveas(sys.argv[1])
)";

// Searches the whole tree below the parent. A missing widget gives null, with its name logged
// first so the log tells which one a dialog lacks.
template <typename T> T *child(QWidget *parent, const char *name) {
    T *widget = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

// Presses the real button, so the dialog's own handling of OK runs too.
void clickOk(QWidget *dialog) {
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Picks an entry by its visible text, so a renamed entry fails here by name. A failing QVERIFY2
// returns from this function only: the test is marked as failed, but the calling driver carries on
// with its next step.
void choose(QWidget *dialog, const char *combo, const QString &text) {
    auto *box = child<QComboBox>(dialog, combo);
    const int at = box->findText(text);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 has no %2").arg(QLatin1String(combo), text)));
    box->setCurrentIndex(at);
}

// Quick select's choices, then OK.
Driver chooseInQuickSelect(const QString &applyTo, const QString &type, int property, const QString &op,
                   const QString &value, bool include = true, bool append = false) {
    // Captures by value, because the row is built long before the dialog opens and the arguments
    // would be gone by then.
    return [=](QWidget *dialog) {
        choose(dialog, "comboBox_applyTo", applyTo);
        choose(dialog, "comboBox_type", type);
        // Properties are chosen by row number, not by text; see the enum below.
        child<QListWidget>(dialog, "listWidget_property")->setCurrentRow(property);
        choose(dialog, "comboBox_operator", op);
        // Rows that select everything pass no value and leave that box alone.
        if (!value.isEmpty())
            choose(dialog, "comboBox_value", value);
        // Set in both directions, as is the append box, so a row does not depend on how the dialog
        // opens.
        child<QRadioButton>(dialog, include ? "radioButton_include" : "radioButton_exclude")->setChecked(true);
        child<QCheckBox>(dialog, "checkBox_append")->setChecked(append);
        clickOk(dialog);
    };
}

// Rows of the dialog's property list. They have to follow its order, or the tests would filter by
// another property.
enum { Color = 0, Layer = 1, Linetype = 2 };

} // namespace

// The fixture file is written once and shared, while each test row opens it in a DrawControl of
// its own. A test then drives the dialog, saves, and compares what Python reads from the saved
// copy.
class TestDrawDialogs : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pointStyle_data();
    void pointStyle();
    void pointStyleIsOneUndoStep();
    void quickSelect_data();
    void quickSelect();

  private:
    // Runs a command whose dialog `drive` answers.
    void runWithDialog(const QString &command, const Driver &drive);
    // Returns the path of the saved copy, ready to hand to checkDrawing().
    QString save();
    void preselect(const QStringList &typesOnLayers);

    QTemporaryDir m_dir;
    QString m_fixture;
    // Made in init() and dropped in cleanup(). As the last member it is also destroyed before the
    // directory that holds its file.
    std::unique_ptr<DrawControl> m_control;
};

// Runs once, before everything else; if it fails, Qt Test skips the other tests. The script
// receives the target path as sys.argv[1].
void TestDrawDialogs::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath("fixture.dxf");
    bool ok = false;
    QString error;
    runPython(QString::fromUtf8(kFixture), {m_fixture}, &ok, &error);
    QVERIFY2(ok, qPrintable(error));
}

// Runs before each data row as well as each plain test, so a point style or an erased object never
// carries over to the next.
void TestDrawDialogs::init() {
    m_control = std::make_unique<DrawControl>();
    QVERIFY2(m_control->OpenDwgFile(m_fixture), qPrintable(m_control->LastFileMessage()));
}

void TestDrawDialogs::cleanup() {
    m_control.reset();
}

void TestDrawDialogs::runWithDialog(const QString &command, const Driver &drive) {
    bool shown = false;
    // Has to be set up before the command is sent: a modal dialog runs its own event loop inside
    // that call, and nothing after the call could reach it. For the same reason the lambda can
    // hold shown and drive by reference.
    whenModalShown([&](QWidget *modal) {
        shown = true;
        drive(modal);
    });
    m_control->SendStringToExecute(command);
    // Without this check, a command that opened no dialog would pass any row that expects no
    // change.
    QVERIFY2(shown, "the dialog did not show");
    QString running;
    // Closing the dialog must also end the command, or the U or _Erase sent next would reach a
    // command still waiting for input.
    QVERIFY(!m_control->IsRuningCommand(running));
}

QString TestDrawDialogs::save() {
    const QString path = m_dir.filePath("saved.dxf");
    // Removes the copy left by an earlier row, so that a failed save cannot pass on the strength
    // of an old file.
    QFile::remove(path);
    if (!m_control->SaveDwgFile(path))
        qWarning("save failed: %s", qPrintable(m_control->LastFileMessage()));
    return path;
}

// Selects the objects named "TYPE@LAYER".
void TestDrawDialogs::preselect(const QStringList &typesOnLayers) {
    // One name can stand for several objects: LINE@A matches both lines on layer A.
    QVector<cad::ObjectId> ids;
    {
        // The drawing is locked while its entities are walked. The inner block ends the lock
        // before setPickFirst() is called, so the control is never entered with it held.
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        const cad::Document &doc = *m_control->drawing()->document;
        doc.forEachEntity(doc.modelSpace(), [&](cad::ObjectId id, const cad::Entity &e) {
            if (typesOnLayers.contains(cad::entityTypeName(e) + QLatin1Char('@') + e.props->layer))
                ids.append(id);
        });
    }
    m_control->setPickFirst(ids);
}

void TestDrawDialogs::pointStyle_data() {
    QTest::addColumn<Driver>("drive");
    QTest::addColumn<QString>("check");

    // A size in drawing units is stored as the positive number entered.
    QTest::newRow("a figure and a size in units") << Driver([](QWidget *d) {
        child<QToolButton>(d, "toolButton_pdmode_35")->click();
        child<QRadioButton>(d, "radioButton_absolute")->setChecked(true);
        child<QDoubleSpinBox>(d, "doubleSpinBox_size")->setValue(2.5);
        clickOk(d);
    }) << "assert doc.header['$PDMODE'] == 35 and near(doc.header['$PDSIZE'], 2.5)";
    // The sign of $PDSIZE carries the choice of unit: negative means a percentage of the view, so
    // 8 is saved as -8.
    QTest::newRow("a size relative to the screen is stored negative") << Driver([](QWidget *d) {
        child<QToolButton>(d, "toolButton_pdmode_98")->click();
        child<QRadioButton>(d, "radioButton_relative")->setChecked(true);
        child<QDoubleSpinBox>(d, "doubleSpinBox_size")->setValue(8);
        clickOk(d);
    }) << "assert doc.header['$PDMODE'] == 98 and near(doc.header['$PDSIZE'], -8)";
    // A figure is clicked first, so that Cancel has a change to throw away.
    QTest::newRow("cancel changes nothing") << Driver([](QWidget *d) {
        child<QToolButton>(d, "toolButton_pdmode_3")->click();
        child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    }) << "assert doc.header.get('$PDMODE', 0) == 0 and near(doc.header.get('$PDSIZE', 0), 0)";
}

void TestDrawDialogs::pointStyle() {
    QFETCH(Driver, drive);
    QFETCH(QString, check);
    runWithDialog(QStringLiteral("Vx_ddptype"), drive);
    QCOMPARE(checkDrawing(save(), check), QString());
}

// The dialog changes two header variables, $PDMODE and $PDSIZE, and a single U must restore both.
void TestDrawDialogs::pointStyleIsOneUndoStep() {
    runWithDialog(QStringLiteral("Vx_ddptype"), [](QWidget *d) {
        // The dialog shows the drawing's style: the default figure is the one checked.
        QVERIFY(child<QToolButton>(d, "toolButton_pdmode_0")->isChecked());
        // The new drawing's size is 0, which the dialog shows as relative.
        QVERIFY(child<QRadioButton>(d, "radioButton_relative")->isChecked());
        child<QToolButton>(d, "toolButton_pdmode_34")->click();
        child<QDoubleSpinBox>(d, "doubleSpinBox_size")->setValue(3);
        clickOk(d);
    });
    m_control->SendStringToExecute(QStringLiteral("U"));
    QCOMPARE(checkDrawing(save(), "assert doc.header.get('$PDMODE', 0) == 0 and "
                                  "near(doc.header.get('$PDSIZE', 0), 0)"),
             QString());
}

// A selection is not saved in the file, so each row is judged by what is left after erasing it.
void TestDrawDialogs::quickSelect_data() {
    QTest::addColumn<QStringList>("selected"); // "TYPE@LAYER" selected beforehand
    QTest::addColumn<Driver>("drive");
    // The objects left once the new selection is erased, "TYPE@LAYER" in draw order.
    QTest::addColumn<QString>("left");

    QTest::newRow("lines on a layer") << QStringList()
                                      << chooseInQuickSelect("整个图形", "直线", Layer, "= 等于", "A")
                                      << "CIRCLE@A LINE@B CIRCLE@B LINE@L";
    // Only the line with colour 1 of its own goes. The other objects on layer A look red through
    // the layer, but their own colour is ByLayer, so they do not match.
    QTest::newRow("a colour over every type")
        << QStringList() << chooseInQuickSelect("整个图形", "所有图元", Color, "= 等于", "红")
        << "LINE@A CIRCLE@A LINE@B CIRCLE@B LINE@L";
    // LINE@L also differs from A, yet it survives because its layer is locked.
    QTest::newRow("not equal") << QStringList() << chooseInQuickSelect("整个图形", "所有图元", Layer, "<> 不等于", "A")
                               << "LINE@A LINE@A CIRCLE@A LINE@L";
    QTest::newRow("a linetype") << QStringList()
                                << chooseInQuickSelect("整个图形", "所有图元", Linetype, "= 等于", "DASHED")
                                << "LINE@A LINE@A CIRCLE@A CIRCLE@B LINE@L";
    // Excluding works within the chosen type: of the circles, the one on A is left out and the one
    // on B is selected. Lines are not drawn in as part of the remainder.
    QTest::newRow("excluded from the new selection")
        << QStringList() << chooseInQuickSelect("整个图形", "圆", Layer, "= 等于", "A", false) << "LINE@A LINE@A CIRCLE@A LINE@B LINE@L";
    // CIRCLE@A was selected beforehand but fails the filter, so it has to drop out: the result
    // replaces the old selection.
    QTest::newRow("within the current selection")
        << QStringList{"CIRCLE@A", "CIRCLE@B", "LINE@B"} << chooseInQuickSelect("当前选择", "所有图元", Layer, "= 等于", "B")
        << "LINE@A LINE@A CIRCLE@A LINE@L";
    // LINE@B is no circle and stays selected only because of append; it is erased together with
    // both circles.
    QTest::newRow("appended to the current selection")
        << QStringList{"LINE@B"} << chooseInQuickSelect("整个图形", "圆", Layer, "全部选择", QString(), true, true)
        << "LINE@A LINE@A LINE@L";
    QTest::newRow("all of a type, never on a locked layer")
        << QStringList() << chooseInQuickSelect("整个图形", "直线", Layer, "全部选择", QString()) << "CIRCLE@A CIRCLE@B LINE@L";
}

void TestDrawDialogs::quickSelect() {
    QFETCH(QStringList, selected);
    QFETCH(Driver, drive);
    QFETCH(QString, left);
    // Comes before the command, as the dialog works from the current selection when narrowing or
    // appending.
    preselect(selected);
    runWithDialog(QStringLiteral("Vx_QuickSelect"), drive);
    // Erase acts on the objects already selected, so no picks follow it.
    m_control->SendStringToExecute(QStringLiteral("_Erase"));
    // arg() replaces only %1; the Python markers %s carry no digit and pass through unchanged.
    const QString check = QStringLiteral("left = ' '.join('%s@%s' % (e.dxftype(), e.dxf.layer) for e in msp)\n"
                                         "assert left == '%1', left")
                              .arg(left);
    QCOMPARE(checkDrawing(save(), check), QString());
}

QTEST_MAIN(TestDrawDialogs)
#include "tst_drawdialogs.moc"
