/*
 * Checks the container from the caller's side: each test hands it a signature, a call or a
 * property and looks at what comes back, while AxCallRecorder or LogCapture shows how the
 * container dealt with it. The engine module is loaded once, before the first test, and stays
 * loaded until the fixture goes. The tests that need a working control create their own from
 * ControlRegistry::kControlClassId. Recorders and log captures are locals too, and the order in
 * which they are created and cleared decides what the counts cover.
 */
#include "axcallobserver.h"
#include "axdispatch.h"
#include "controlregistry.h"
#include "enginemodule.h"
#include "logcapture.h"
#include "qaxobject.h"
#include "qaxwidget.h"

#include <QtTest>

// The container itself: how signatures resolve, how failures stay harmless, how properties and
// sub-objects travel. Calls go to the real engine module.
class TestAxContainer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void signaturesAreNormalised_data();
    void signaturesAreNormalised();
    void callsResolveExactlyOrByName_data();
    void callsResolveExactlyOrByName();
    void failuresWarnOnceAndGiveInvalid_data();
    void failuresWarnOnceAndGiveInvalid();
    void controlThatCannotBeCreatedIsHarmless();
    void propertiesByNameReachTheControl();
    void subObjectsAreWrappedAndOwnedByTheCaller();
    void documentationListsTheInterface();

  private:
    // Held by the fixture, not by a test, because the controls are made and destroyed inside the
    // test functions: the module is there before the first of them and after the last.
    std::unique_ptr<EngineModule> m_module;
};

// Qt Test runs this before the test functions and runs none of them if it fails, so a module that
// does not load gives one clear error instead of a failure in each test.
void TestAxContainer::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
}

void TestAxContainer::signaturesAreNormalised_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("normalised");
    QTest::newRow("blank before parentheses") << QByteArray("Regen ()") << QByteArray("Regen()");
    QTest::newRow("blanks between parameters")
        << QByteArray("GetSysVarLong(QString, int&)") << QByteArray("GetSysVarLong(QString,int&)");
    QTest::newRow("const reference") << QByteArray("SendStringToExecute(const QString&)")
                                     << QByteArray("SendStringToExecute(QString)");
    QTest::newRow("parameter name") << QByteArray("ObjectIdToObject(qlonglong lId)")
                                    << QByteArray("ObjectIdToObject(qlonglong)");
    // The two kinds of reference are treated differently: "const QString &name" is only read, so
    // const, & and name go and QString is left; "int &value" can be written to, so its & stays and
    // only the name goes.
    QTest::newRow("names and references")
        << QByteArray("F(const QString &name, int &value)") << QByteArray("F(QString,int&)");
    QTest::newRow("two-word type") << QByteArray("F(unsigned int)") << QByteArray("F(uint)");
    // Both words belong to the type here and only "count" is a name. Simply dropping the last word
    // would pass this row but turn the row above, "unsigned int", into "unsigned".
    QTest::newRow("two-word type and name") << QByteArray("F(unsigned int count)") << QByteArray("F(uint)");
    // The comma inside the angle brackets does not separate parameters: this is one parameter,
    // named map, of type QMap<QString,int>.
    QTest::newRow("template") << QByteArray("F(QMap<QString, int> map)")
                              << QByteArray("F(QMap<QString,int>)");
    // qint64 is Qt's typedef for a 64-bit integer; it has to end up as qlonglong, or the same
    // parameter would compare unequal depending on how the caller spelled it.
    QTest::newRow("typedef of a built-in type")
        << QByteArray("Item(const qint64&)") << QByteArray("Item(qlonglong)");
    QTest::newRow("bare name") << QByteArray(" Count ") << QByteArray("Count");
}

void TestAxContainer::signaturesAreNormalised() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, normalised);
    QCOMPARE(AxDispatch::parseSignature(written).normalised(), normalised);
}

// resolvedAs is the normalised signature the call must land on, however it was written. The rows
// for SetSysVarLong all lead to SetSysVarLong(QString,int).
void TestAxContainer::callsResolveExactlyOrByName_data() {
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QByteArray>("resolvedAs");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("exact") << QByteArray("SetSysVarLong(QString, int)") << QVariantList{"GRIDMODE", 1}
                           << QByteArray("SetSysVarLong(QString,int)") << QVariant(true);
    QTest::newRow("by name") << QByteArray("SetSysVarLong") << QVariantList{"GRIDMODE", 1}
                             << QByteArray("SetSysVarLong(QString,int)") << QVariant(true);
    // No exact match exists for a long parameter, so the call must still find the int method of
    // that name.
    QTest::newRow("other spelling of a type")
        << QByteArray("SetSysVarLong(QString, long)") << QVariantList{"GRIDMODE", 1}
        << QByteArray("SetSysVarLong(QString,int)") << QVariant(true);
    // The number arrives as the text "1" and has to be converted to the int 1 before the call.
    QTest::newRow("arguments converted")
        << QByteArray("SetSysVarLong(QString, int)") << QVariantList{"GRIDMODE", "1"}
        << QByteArray("SetSysVarLong(QString,int)") << QVariant(true);
    // A bare name without arguments may also mean a property, which is then recorded without
    // parentheses. The invalid QVariant in the last column means that the value is not compared.
    QTest::newRow("property by bare name")
        << QByteArray("Iniset") << QVariantList{} << QByteArray("Iniset") << QVariant();
}

void TestAxContainer::callsResolveExactlyOrByName() {
    QFETCH(QByteArray, function);
    QFETCH(QVariantList, args);
    QFETCH(QByteArray, resolvedAs);
    QFETCH(QVariant, result);
    QAxWidget control(QLatin1String(ControlRegistry::kControlClassId));
    // Created after the control and just before the call, so that the count of one below is about
    // this call.
    AxCallRecorder recorder;
    const QVariant answer = control.dynamicCall(function.constData(), args);
    QCOMPARE(recorder.calls().size(), 1);
    QVERIFY(recorder.calls().first().resolved);
    QCOMPARE(recorder.calls().first().resolvedAs, resolvedAs);
    if (result.isValid())
        QCOMPARE(answer, result);
}

void TestAxContainer::failuresWarnOnceAndGiveInvalid_data() {
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("unknown method") << QByteArray("NoSuchMethod(int)") << QVariantList{1};
    QTest::newRow("unknown bare name") << QByteArray("NoSuchThing") << QVariantList{};
    // Regen() takes no parameters; the two surplus arguments must make the call fail rather than
    // be dropped.
    QTest::newRow("too many arguments") << QByteArray("Regen()") << QVariantList{1, 2};
    // Name and argument count fit here. Only the value fails, since a QPoint has no conversion to
    // int.
    QTest::newRow("argument that does not convert")
        << QByteArray("SetSysVarLong(QString, int)")
        << QVariantList{"GRIDMODE", QVariant::fromValue(QPoint(1, 2))};
}

// An invalid QVariant is all the caller sees of a failure, so the log line is what explains it:
// exactly one for each failed call. The recorder still gets the call, marked as unresolved.
void TestAxContainer::failuresWarnOnceAndGiveInvalid() {
    QFETCH(QByteArray, function);
    QFETCH(QVariantList, args);
    QAxWidget control(QLatin1String(ControlRegistry::kControlClassId));
    AxCallRecorder recorder;
    LogCapture log;
    log.clear(); // lines of earlier captures are still held
    const QVariant answer = control.dynamicCall(function.constData(), args);
    QVERIFY(!answer.isValid());
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(recorder.calls().size(), 1);
    QVERIFY(!recorder.calls().first().resolved);
    // The control is unharmed.
    QVERIFY(control.dynamicCall("Regen()").toBool());
}

void TestAxContainer::controlThatCannotBeCreatedIsHarmless() {
    LogCapture log;
    log.clear(); // lines of earlier captures are still held
    QAxWidget control(QStringLiteral("{00000000-0000-0000-0000-00000000dead}"));
    QVERIFY(control.isNull());
    // Counted before the calls below, so the single warning belongs to the failed creation. Each
    // way of using the dead control then has its own harmless answer: an invalid QVariant, a null
    // pointer or false.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(!control.dynamicCall("Regen()").isValid());
    QVERIFY(!control.querySubObject("GetAllLayoutName()"));
    QVERIFY(!control.property("Iniset").isValid());
    QVERIFY(!control.setProperty("Iniset", QStringLiteral("A=Y")));
    QAxObject application(QStringLiteral("{00000000-0000-0000-0000-00000000beef}"));
    QVERIFY(application.isNull());
}

void TestAxContainer::propertiesByNameReachTheControl() {
    QAxWidget control(QLatin1String(ControlRegistry::kControlClassId));
    // The widget's own properties stay the widget's.
    QVERIFY(control.setProperty("layoutDirection", Qt::RightToLeft));
    // Read through QWidget's own getter, which shows that the value reached the widget and was not
    // passed on to the control.
    QCOMPARE(control.layoutDirection(), Qt::RightToLeft);
    // Anything else is the control's; also when set through a plain QObject pointer.
    QVERIFY(control.setProperty("Iniset", QStringLiteral("FixedPosDrawCoord=Y")));
    // QObject::setProperty is not virtual, so a call through this pointer goes past any
    // setProperty that QAxWidget declares. The value must reach the control all the same.
    QObject *plain = &control;
    plain->setProperty("Iniset", QStringLiteral("EnableUndo=N"));
    // Both entries must be there: writing "EnableUndo=N" adds to the settings and does not replace
    // the "FixedPosDrawCoord=Y" written before it.
    const QString settings = control.property("Iniset").toString();
    QVERIFY2(settings.contains(QLatin1String("FixedPosDrawCoord=Y")), qPrintable(settings));
    QVERIFY2(settings.contains(QLatin1String("EnableUndo=N")), qPrintable(settings));
    QVERIFY(control.setProperty("ViewColor", QColor(1, 2, 3)));
    QCOMPARE(control.property("ViewColor").value<QColor>(), QColor(1, 2, 3));
}

// The control is on the heap so that the test can delete it halfway and see what happens to the
// sub-object.
void TestAxContainer::subObjectsAreWrappedAndOwnedByTheCaller() {
    auto *control = new QAxWidget(QLatin1String(ControlRegistry::kControlClassId));
    // A QPointer turns null when its object is destroyed. A plain pointer would dangle after the
    // delete below and could not be checked.
    QPointer<QAxObject> layouts = control->querySubObject("GetAllLayoutName()");
    QVERIFY(layouts);
    QCOMPARE(layouts->parent(), control);
    QCOMPARE(layouts->dynamicCall("AtString(int)", 0).toString(), QStringLiteral("Model"));
    // A member that yields no object gives null, and no warning: "none" is an answer.
    LogCapture log;
    log.clear(); // lines of earlier captures are still held
    QVERIFY(!control->querySubObject("IsModifyed()"));
    // The wrapper is a QObject child of the control and goes with it, so a caller must not use a
    // sub-object after deleting the control it came from.
    delete control;
    QVERIFY(layouts.isNull());
}

void TestAxContainer::documentationListsTheInterface() {
    QAxWidget control(QLatin1String(ControlRegistry::kControlClassId));
    const QString html = control.generateDocumentation();
    QVERIFY(html.contains(QLatin1String("ZoDivoZ")));
    QVERIFY(html.contains(QLatin1String("SendStringToExecute(QString)")));
    // The text is HTML, so the reference sign of VxKeyDown(int,int&) appears escaped.
    QVERIFY(html.contains(QLatin1String("VxKeyDown(int,int&amp;)")));
    QVERIFY(html.contains(QLatin1String("Iniset")));
    QVERIFY(!html.contains(QLatin1String("windowTitle"))); // the widget's own members are not the control's
}

// QTEST_MAIN sets up a QApplication, which must exist before a widget such as QAxWidget is
// created.
QTEST_MAIN(TestAxContainer)
#include "tst_axcontainer.moc"
