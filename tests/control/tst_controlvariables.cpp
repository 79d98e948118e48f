/*
 * Drives the control from outside, as a COM object created by class id in a QAxWidget, with
 * ZoDivoZ as a typed wrapper around it. The engine module and the layered drawing are prepared
 * once; each test or data row then gets a new control with that drawing opened, so the initial
 * values in the tables hold whatever a previous row wrote. The two table-driven tests follow one
 * path: read, write, read back. A refused access must return false and leave both the caller's
 * variable and the stored value unchanged.
 */
#include "drawingfixture.h"
#include "enginemodule.h"
#include "zodivozlib.h"

#include <QtTest>

using namespace ZoDivoZLib;

// System variables of the control, read and written by name as the status strip, the executor and
// the layer panel do.
class TestControlVariables : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void integerVariables_data();
    void integerVariables();
    void textVariables_data();
    void textVariables();
    void eachControlKeepsItsOwnAids();
    void currentLayerFollowsCLAYER();

  private:
    // Declared before m_control on purpose: members are destroyed in reverse order, so a control
    // that is still alive goes before the module it comes from.
    std::unique_ptr<EngineModule> m_module;
    QString m_layered;
    std::unique_ptr<QAxWidget> m_control;
};

// writeLayered reports failure through its text; an empty string means the drawing was written.
void TestControlVariables::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    m_layered = m_module->tempPath(QStringLiteral("layered.dxf"));
    const QString error = DrawingFixture::writeLayered(m_layered);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestControlVariables::init() {
    // The wrapper in the next line is a temporary. The widget owned here is what keeps the control
    // alive between calls.
    m_control = std::make_unique<QAxWidget>(ZoDivoZ::classId());
    QVERIFY(ZoDivoZ(m_control.get()).OpenDwgFile(m_layered));
}

void TestControlVariables::cleanup() {
    m_control.reset();
}

void TestControlVariables::integerVariables_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("initial"); // -100: cannot be read as an integer
    QTest::addColumn<int>("write");
    QTest::addColumn<bool>("accepted");
    // Each row is independent of the others. The initial column is what a fresh control gives, not
    // what the previous row wrote.
    QTest::newRow("object snap") << "OSMODE" << 39 << 0 << true;
    QTest::newRow("object snap, any case") << "osmode" << 39 << 7 << true;
    QTest::newRow("object snap out of range") << "OSMODE" << 39 << 16384 << false;
    QTest::newRow("grid") << "GRIDMODE" << 0 << 1 << true;
    QTest::newRow("grid out of range") << "GRIDMODE" << 0 << 2 << false;
    QTest::newRow("ortho") << "ORTHOMODE" << 0 << 1 << true;
    QTest::newRow("polar") << "Vx_SetPoloarTracee" << 0 << 1 << true;
    QTest::newRow("object tracking") << "DYNTRACE" << 1 << 0 << true;
    QTest::newRow("dynamic input") << "DYNINPUT" << 0 << 1 << true;
    QTest::newRow("lineweight display") << "LWDISPLAY" << 0 << 1 << true;
    QTest::newRow("current colour") << "CECOLOR" << 256 << 3 << true;
    QTest::newRow("current colour out of range") << "CECOLOR" << 256 << 300 << false;
    QTest::newRow("current lineweight") << "CELWEIGHT" << -1 << 25 << true;
    // The integer calls refuse variables of another type in both directions. The layer name and
    // the linetype scale below fail to read and to write, even though 2 would be a valid scale.
    QTest::newRow("current layer is text") << "CLAYER" << -100 << 1 << false;
    QTest::newRow("linetype scale is a number") << "LTSCALE" << -100 << 2 << false;
    QTest::newRow("unknown") << "NOSUCHVAR" << -100 << 1 << false;
    QTest::newRow("empty name") << "" << -100 << 1 << false;
}

void TestControlVariables::integerVariables() {
    QFETCH(QString, name);
    QFETCH(int, initial);
    QFETCH(int, write);
    QFETCH(bool, accepted);
    ZoDivoZ control(m_control.get());
    // No readable row starts at -100, so it marks a value that was not filled in. A failed read
    // has to leave it as it is, which the comparison with initial checks.
    int value = -100;
    QCOMPARE(control.GetSysVarLong(name, value), initial != -100);
    QCOMPARE(value, initial);
    QCOMPARE(control.SetSysVarLong(name, write), accepted);
    // Reset so that the first read cannot stand in for the second. The second result is not
    // checked: for an unreadable variable the value stays -100, which equals initial.
    value = -100;
    control.GetSysVarLong(name, value);
    // For example, GRIDMODE accepts 1 and then reads 1, while 2 is refused and it still reads 0.
    QCOMPARE(value, accepted ? write : initial);
}

void TestControlVariables::textVariables_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial"); // "-" = cannot be read
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("after"); // "-" = the write is refused
    QTest::newRow("current layer") << "CLAYER"
                                   << "0"
                                   << "Walls"
                                   << "Walls";
    // Layer names match without regard to case, and the variable then gives the layer's own
    // spelling, not the one written.
    QTest::newRow("current layer, other case") << "CLAYER"
                                               << "0"
                                               << "walls"
                                               << "Walls";
    QTest::newRow("frozen layer cannot be current") << "CLAYER"
                                                    << "0"
                                                    << "Frozen"
                                                    << "-";
    QTest::newRow("missing layer") << "CLAYER"
                                   << "0"
                                   << "NoSuchLayer"
                                   << "-";
    QTest::newRow("Chinese layer") << "CLAYER"
                                   << "0"
                                   << "图层一"
                                   << "图层一";
    QTest::newRow("current linetype") << "CELTYPE"
                                      << "ByLayer"
                                      << "HIDDEN"
                                      << "HIDDEN";
    QTest::newRow("linetype scale") << "LTSCALE"
                                    << "1"
                                    << "2.5"
                                    << "2.5";
    QTest::newRow("negative linetype scale") << "LTSCALE"
                                             << "1"
                                             << "-1"
                                             << "-";
    QTest::newRow("linetype scale not a number") << "LTSCALE"
                                                 << "1"
                                                 << "abc"
                                                 << "-";
    // The text calls also reach integer and real variables, converting both ways; text that is no
    // number is refused, as the next row shows.
    QTest::newRow("integer as text") << "OSMODE"
                                     << "39"
                                     << "7"
                                     << "7";
    QTest::newRow("integer not a number") << "OSMODE"
                                          << "39"
                                          << "x"
                                          << "-";
    QTest::newRow("unknown") << "NOSUCHVAR"
                             << "-"
                             << "1"
                             << "-";
}

void TestControlVariables::textVariables() {
    QFETCH(QString, name);
    QFETCH(QString, initial);
    QFETCH(QString, write);
    QFETCH(QString, after);
    ZoDivoZ control(m_control.get());
    // The marker for an unreadable variable. It works as -100 does for integers: a failed read
    // must leave it in place.
    QString value = QStringLiteral("-");
    QCOMPARE(control.GetSysVarString(name, value), initial != QLatin1String("-"));
    QCOMPARE(value, initial);
    QCOMPARE(control.SetSysVarString(name, write), after != QLatin1String("-"));
    value = QStringLiteral("-");
    control.GetSysVarString(name, value);
    // A refused write falls back to the initial text: LTSCALE still reads 1 after "-1" or "abc".
    QCOMPARE(value, after == QLatin1String("-") ? initial : after);
}

// Two controls live in one process here. The second is created before the write, so a setting
// shared between them would show up in it.
void TestControlVariables::eachControlKeepsItsOwnAids() {
    QAxWidget other(ZoDivoZ::classId());
    QVERIFY(ZoDivoZ(m_control.get()).SetSysVarLong(QStringLiteral("ORTHOMODE"), 1));
    int value = -1;
    QVERIFY(ZoDivoZ(&other).GetSysVarLong(QStringLiteral("ORTHOMODE"), value));
    QCOMPARE(value, 0);
}

// The variable and the control's layer property are two ways to one state, so each is written once
// and read through the other.
void TestControlVariables::currentLayerFollowsCLAYER() {
    ZoDivoZ control(m_control.get());
    QVERIFY(control.SetSysVarString(QStringLiteral("CLAYER"), QStringLiteral("Hidden")));
    QCOMPARE(control.LayerName(), QStringLiteral("Hidden"));
    control.SetLayerName(QStringLiteral("Walls"));
    QString value;
    QVERIFY(control.GetSysVarString(QStringLiteral("CLAYER"), value));
    QCOMPARE(value, QStringLiteral("Walls"));
    // The current layer cannot be frozen afterwards.
    VxDrawApplication app;
    // Has to come before WorkingDatabase(), which takes no control as argument, so that the layer
    // table reached is the one of this control's drawing.
    control.MakeCurrentOcx();
    IVxDrawLayerTableRecord *walls =
        app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false);
    walls->SetIsFrozen(true);
    // Walls became current through SetLayerName above, so the request to freeze it has no effect.
    // The setter's result is not used; reading the flag back shows the refusal.
    QCOMPARE(walls->IsFrozen(), false);
}

QTEST_MAIN(TestControlVariables)
#include "tst_controlvariables.moc"
