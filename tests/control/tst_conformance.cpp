/*
 * Uses the control through Qt's ActiveX container as a client would and checks that members,
 * properties and events are found and, where a row says so, answer as expected. For each row, init
 * builds a host window with a new control, opens one shared drawing and fills a map from names to
 * live objects. A row names an object, a kind of use and a member; programUseResolves makes the
 * call while a recorder notes how it was resolved, or passes event rows to checkers that provoke
 * the event and wait. Then cleanup drops the objects before the control.
 */
#include "axcallobserver.h"
#include "axdispatch.h"
#include "drawingfixture.h"
#include "enginemodule.h"
#include "modaldriver.h"
#include "zodivozlib.h"

#include <QMouseEvent>
#include <QtTest>

using namespace ZoDivoZLib;

// Every member, property, event and custom event the program uses of the CAD control, in the
// spelling the program uses, resolved against the real engine through the container.
class TestConformance : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void programUseResolves_data();
    void programUseResolves();

  private:
    QAxBase *object(const QString &name);
    QVariantList resolvedArgs(const QVariantList &args);
    void checkEvent(const QByteArray &signature);
    void checkCustomEvent(const QString &name, int items);
    void checkPropertyReport(int items);
    QWidget *drawingView() const;

    // Made once for the whole class and declared first, so the engine outlives the objects created
    // from it.
    std::unique_ptr<EngineModule> m_module;
    QString m_layered;
    // Holds the EventSink made in init; the checkers cast it back. It owns the control as its
    // child widget.
    std::unique_ptr<QWidget> m_host;
    QAxWidget *m_control = nullptr;
    std::unique_ptr<VxDrawApplication> m_application;
    std::unique_ptr<VxDrawSelectionSet> m_selection;
    std::unique_ptr<VxDrawVcCmColor> m_color;
    std::unique_ptr<VxDrawResbuf> m_filter;
    // Borrowed pointers, valid between init and cleanup.
    QMap<QString, QAxBase *> m_objects;
};

// Receives the control's events twice: by name (Qt's naming rule, as the drawing view's form
// connects them) and by signature text.
class EventSink : public QWidget {
    Q_OBJECT
  public:
    // Counts by signature text, written without blanks exactly as in the event rows, because the
    // checkers look them up with the row's text.
    QMap<QByteArray, int> byName, bySignature;
    QStringList customEvents;
  public slots:
    void on_axWidget_InitComplete() { ++byName["InitComplete()"]; }
    void on_axWidget_CustomEvent(QString name) {
        ++byName["CustomEvent(QString)"];
        customEvents << name;
    }
    void on_axWidget_ObjectModifyed(qlonglong, bool) { ++byName["ObjectModifyed(qlonglong,bool)"]; }
    void on_axWidget_VxKeyDown(int, int &result) {
        ++byName["VxKeyDown(int,int&)"];
        result = 0;
    }
    void on_axWidget_VxKeyText(QString) { ++byName["VxKeyText(QString)"]; }
    void on_axWidget_OpenFileComplete() { ++byName["OpenFileComplete()"]; }
    void on_axWidget_CommandEnded(QString) { ++byName["CommandEnded(QString)"]; }
    void on_axWidget_SetTipCoord(QString, double, double, double) {
        ++byName["SetTipCoord(QString,double,double,double)"];
    }
    void initComplete() { ++bySignature["InitComplete()"]; }
    void customEvent(QString) { ++bySignature["CustomEvent(QString)"]; }
    void objectModifyed(qlonglong, bool) { ++bySignature["ObjectModifyed(qlonglong,bool)"]; }
    void vxKeyDown(int, int &) { ++bySignature["VxKeyDown(int,int&)"]; }
    void vxKeyText(QString) { ++bySignature["VxKeyText(QString)"]; }
    void openFileComplete() { ++bySignature["OpenFileComplete()"]; }
    void commandEnded(QString) { ++bySignature["CommandEnded(QString)"]; }
    void setTipCoord(QString, double, double, double) {
        ++bySignature["SetTipCoord(QString,double,double,double)"];
    }
};

void TestConformance::initTestCase() {
    m_module = std::make_unique<EngineModule>();
    QVERIFY2(m_module->isValid(), qPrintable(m_module->error()));
    // One file for all rows, at a temporary path from the module; rows that save write to a
    // different path, so it stays as written.
    m_layered = m_module->tempPath(QStringLiteral("layered.dxf"));
    const QString error = DrawingFixture::writeLayered(m_layered);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Runs before each row, not once, because rows hide, lock and erase layers and would otherwise
// disturb the ones after them.
void TestConformance::init() {
    auto *sink = new EventSink;
    m_host.reset(sink);
    m_control = new QAxWidget(sink);
    // connectSlotsByName looks for children by object name, so this must match the middle part of
    // the on_axWidget_ slots.
    m_control->setObjectName(QStringLiteral("axWidget"));
    QVERIFY(m_control->setControl(ZoDivoZ::classId()));
    // Comes after setControl, since the control's events are known as signals only once it is
    // loaded.
    QMetaObject::connectSlotsByName(sink);
    // Text connections give false when the signature does not match, which makes init fail for the
    // row.
    QVERIFY(connect(m_control, SIGNAL(InitComplete()), sink, SLOT(initComplete())));
    QVERIFY(connect(m_control, SIGNAL(CustomEvent(QString)), sink, SLOT(customEvent(QString))));
    QVERIFY(connect(m_control, SIGNAL(ObjectModifyed(qlonglong, bool)), sink,
                    SLOT(objectModifyed(qlonglong, bool))));
    QVERIFY(connect(m_control, SIGNAL(VxKeyDown(int, int &)), sink, SLOT(vxKeyDown(int, int &))));
    QVERIFY(connect(m_control, SIGNAL(VxKeyText(QString)), sink, SLOT(vxKeyText(QString))));
    QVERIFY(connect(m_control, SIGNAL(OpenFileComplete()), sink, SLOT(openFileComplete())));
    QVERIFY(connect(m_control, SIGNAL(CommandEnded(QString)), sink, SLOT(commandEnded(QString))));
    QVERIFY(connect(m_control, SIGNAL(SetTipCoord(QString, double, double, double)), sink,
                    SLOT(setTipCoord(QString, double, double, double))));

    ZoDivoZ control(m_control);
    // The application, selection and colour objects are created below without naming a control, so
    // this one is made the current one first.
    control.MakeCurrentOcx();
    QVERIFY(control.OpenDwgFile(m_layered));
    m_application = std::make_unique<VxDrawApplication>();
    m_selection = std::make_unique<VxDrawSelectionSet>();
    m_color = std::make_unique<VxDrawVcCmColor>();
    // Three different values, so that the red, green and blue rows cannot be mixed up.
    m_color->SetRGB(1, 2, 3);
    m_filter = std::make_unique<VxDrawResbuf>();
    // 8 is the DXF group code for a layer name. Walls has one object, the line, so the selection
    // has one item.
    m_filter->AddStringEx(QStringLiteral("Walls"), 8);
    QVERIFY(m_selection->AllSelect(m_filter.get()));

    IVxDrawDatabase *db = m_application->WorkingDatabase();
    IVxDrawLayerTable *table = db->GetLayerTable();
    // The names used in the rows' first column. unusedLayer is Frozen, which no entity sits on, so
    // erasing it can succeed; the iterator has not been stepped, so Done still answers false.
    m_objects = {
        {"control", m_control},
        {"application", m_application.get()},
        {"database", db},
        {"layerTable", table},
        {"iterator", table->NewIterator()},
        {"layer", table->GetAt(QStringLiteral("Walls"), false)},
        {"unusedLayer", table->GetAt(QStringLiteral("Frozen"), false)},
        {"color", m_color.get()},
        {"selectionSet", m_selection.get()},
        {"entity", m_selection->Item(0)},
        {"resbuf", control.GetAllLayoutName()},
    };
    // A proxy can exist without an object behind it, so both are checked; the key names the one
    // that is missing.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        QVERIFY2(it.value() && !it.value()->isNull(), qPrintable(it.key()));
}

// Order matters: the borrowed pointers go first, then the proxies, and last the host, which takes
// the control with it.
void TestConformance::cleanup() {
    m_objects.clear();
    m_selection.reset();
    m_color.reset();
    m_filter.reset();
    m_application.reset();
    m_host.reset();
}

QAxBase *TestConformance::object(const QString &name) {
    return m_objects.value(name);
}

// "{color}", "{filter}", "{emptyFilter}", "{layerId}" and "{drawing}" stand for values of the fixture.
QVariantList TestConformance::resolvedArgs(const QVariantList &args) {
    // The rows are built before init has run, when the objects do not exist yet, so they carry
    // placeholders that are replaced here at call time. Other values pass through unchanged.
    QVariantList out;
    for (const QVariant &arg : args) {
        const QString text = arg.toString();
        if (text == QLatin1String("{color}"))
            out << m_color->asVariant();
        else if (text == QLatin1String("{filter}"))
            out << m_filter->asVariant();
        else if (text == QLatin1String("{emptyFilter}"))
            out << QVariant::fromValue<QObject *>(new VxDrawResbuf(m_host.get()));
        else if (text == QLatin1String("{layerId}"))
            out << object("layer")->dynamicCall("ObjectID");
        else if (text == QLatin1String("{drawing}"))
            out << m_layered;
        else if (text == QLatin1String("{copy}"))
            out << m_module->tempPath(QStringLiteral("conformance-copy.dxf"));
        else
            out << arg;
    }
    return out;
}

void TestConformance::programUseResolves_data() {
    QTest::addColumn<QString>("on");        // the object of the fixture
    QTest::addColumn<QString>("kind");      // call, object, get, set, event, custom
    QTest::addColumn<QByteArray>("member"); // as the program writes it
    QTest::addColumn<QVariantList>("args");
    // For set rows this is the value read back, for custom rows the number of parameters.
    QTest::addColumn<QVariant>("expected"); // invalid: any answer

    // The last two parameters have defaults, so a row that leaves expected out checks that the
    // member resolves without comparing the answer.
    auto row = [](const char *tag, const char *on, const char *kind, const char *member,
                  QVariantList args = {}, QVariant expected = QVariant()) {
        QTest::newRow(tag) << on << kind << QByteArray(member) << args << expected;
    };
    // The control: calls by signature and the typed proxy's members.
    row("SendStringToExecute", "control", "call", "SendStringToExecute(const QString&)", {"Vx_Line"}, true);
    // The second argument is an out parameter, so its start value is a mere filler; the row
    // compares the return value, not what was written to it.
    row("GetSysVarLong", "control", "call", "GetSysVarLong(QString, int&)", {"OSMODE", -1}, true);
    row("SetSysVarLong", "control", "call", "SetSysVarLong(QString, int)", {"GRIDMODE", 1}, true);
    row("GetSysVarString", "control", "call", "GetSysVarString(QString, QString&)", {"CLAYER", ""}, true);
    row("SetSysVarString", "control", "call", "SetSysVarString(QString, QString)", {"CLAYER", "Walls"}, true);
    // Spelled with a blank before the brackets; the signature is normalised before it is compared.
    row("Regen", "control", "call", "Regen ()", {}, true);
    row("SetShowPropertyWindow", "control", "call", "SetShowPropertyWindow(bool)", {true});
    row("OpenDwgFile", "control", "call", "OpenDwgFile(QString)", {"{drawing}"}, true);
    row("ZoomAll", "control", "call", "ZoomAll()");
    row("SaveDwgFile", "control", "call", "SaveDwgFile(QString)", {"{copy}"}, true);
    row("IsModifyed", "control", "call", "IsModifyed()", {}, false);
    row("SaveDwgFileAs", "control", "call", "SaveDwgFileAs(QString)", {"{copy}"}, true);
    row("SaveDwgCopyRevision", "control", "call", "SaveDwgCopyRevision(QString, QString&)", {"{copy}", ""}, true);
    row("MarkSaved", "control", "call", "MarkSaved(QString)", {""}, false);
    row("IsRuningCommand", "control", "call", "IsRuningCommand(QString&)", {""}, false);
    row("IsAskingText", "control", "call", "IsAskingText()", {}, false);
    row("StopAllCommand", "control", "call", "StopAllCommand()");
    row("UpdateDisplay", "control", "call", "UpdateDisplay()");
    row("MakeCurrentOcx", "control", "call", "MakeCurrentOcx()");
    row("SetCursorCrossLong", "control", "call", "SetCursorCrossLong(int)", {40});
    row("SetCursorPickRect", "control", "call", "SetCursorPickRect(int)", {5});
    row("SetCurrentLayout", "control", "call", "SetCurrentLayout(QString)", {"Layout1"}, true);
    row("Call Vx_SetCmdString", "control", "call", "Call(QString, QString)", {"Vx_SetCmdString", "10,20"},
        true);
    row("Cal Vx_ShowWeight", "control", "call", "Cal(QString)", {"Vx_ShowWeight"}, true);
    row("CallLongParam1 Vx_ShowWeight", "control", "call", "CallLongParam1(QString, int)",
        {"Vx_ShowWeight", 0}, true);
    row("CallLongParam1 Vx_SetLayoutViewColor", "control", "call", "CallLongParam1(QString, int)",
        {"Vx_SetLayoutViewColor", 0xFFFFFF}, true);
    // This opens a modal dialog; programUseResolves recognises the row by its first argument and
    // arranges the closing.
    row("CallDoubleParam1 Vx_ShowDrawSetDialog", "control", "call", "CallDoubleParam1(QString, double)",
        {"Vx_ShowDrawSetDialog", 1.0});
    // QString() is a valid variant holding empty text, so the answer is compared; leaving it out
    // would skip the comparison.
    row("LastFileMessage", "control", "call", "LastFileMessage()", {}, QString());
    row("GetAllLayoutName", "control", "object", "GetAllLayoutName()");
    row("CustomEventParam", "control", "object", "CustomEventParam");
    // The control's properties.
    row("Iniset", "control", "set", "Iniset", {"ObjectModifyEvent=Y"});
    row("ShowPropertyWindow", "control", "set", "ShowPropertyWindow", {true}, true);
    row("ShowCommandWindow", "control", "set", "ShowCommandWindow", {false}, false);
    row("ShowMenuBar", "control", "set", "ShowMenuBar", {false}, false);
    row("ShowModelBar", "control", "set", "ShowModelBar", {false}, false);
    row("ShowRulerWindow", "control", "set", "ShowRulerWindow", {false}, false);
    row("ShowStatusBar", "control", "set", "ShowStatusBar", {false}, false);
    row("ShowToolBars", "control", "set", "ShowToolBars", {false}, false);
    row("ViewColor", "control", "set", "ViewColor", {QColor(10, 20, 30)}, QColor(10, 20, 30));
    row("DrawColor", "control", "set", "DrawColor", {QColor(14, 14, 14, 255)}, QColor(14, 14, 14));
    row("LayerName", "control", "set", "LayerName", {"Walls"}, "Walls");
    // The control's events, connected by name and by signature text.
    row("InitComplete", "control", "event", "InitComplete()");
    row("CustomEvent", "control", "event", "CustomEvent(QString)");
    row("ObjectModifyed", "control", "event", "ObjectModifyed(qlonglong,bool)");
    row("VxKeyDown", "control", "event", "VxKeyDown(int,int&)");
    row("VxKeyText", "control", "event", "VxKeyText(QString)");
    row("OpenFileComplete", "control", "event", "OpenFileComplete()");
    row("CommandEnded", "control", "event", "CommandEnded(QString)");
    row("SetTipCoord", "control", "event", "SetTipCoord(QString,double,double,double)");
    // Custom events and the size of their parameter lists.
    row("Vx_CommandLineInformation", "control", "custom", "Vx_CommandLineInformation", {}, 3);
    // The number is read as the count of parameters; this event has its own checker.
    row("UserEvent_PropertyDatas", "control", "custom", "UserEvent_PropertyDatas", {}, 8);
    // The application object and the drawing's object model.
    row("IniSet", "application", "call", "IniSet(const QString&)", {"EnableUndo=Y"}, true);
    row("WorkingDatabase", "application", "object", "WorkingDatabase");
    row("GetLayerTable", "database", "object", "GetLayerTable()");
    // The parameter name is part of the spelling here, and parsing the signature has to cope with
    // it.
    row("ObjectIdToObject", "database", "object", "ObjectIdToObject(qlonglong lId)", {"{layerId}"});
    row("SetCurrentlyLayerName", "database", "call", "SetCurrentlyLayerName(QString)", {"Walls"}, true);
    row("GetAt", "layerTable", "object", "GetAt(QString, bool)", {"Walls", false});
    row("NewIterator", "layerTable", "object", "NewIterator()");
    row("Done", "iterator", "call", "Done()", {}, false);
    row("GetRecord", "iterator", "object", "GetRecord()");
    row("Step", "iterator", "call", "Step(bool, bool)", {true, true});
    row("record Name", "layer", "get", "Name", {}, "Walls");
    row("record IsOff", "layer", "set", "IsOff", {true}, true);
    row("record IsFrozen", "layer", "set", "IsFrozen", {true}, true);
    row("record IsLocked", "layer", "set", "IsLocked", {true}, true);
    row("record ObjectID", "layer", "get", "ObjectID");
    row("record Color", "layer", "object", "Color");
    row("record Color written", "layer", "set", "Color", {"{color}"});
    row("record SetIsOff", "layer", "call", "SetIsOff(bool)", {false}, true);
    row("record SetColor", "layer", "call", "SetColor(QVariant)", {"{color}"}, true);
    row("record Erase", "unusedLayer", "call", "Erase()", {}, true);
    row("colour SetRGB", "color", "call", "SetRGB(int, int, int)", {4, 5, 6}, true);
    // Sees the 1 set in init, not the 4 of the row above, which ran on another colour object.
    row("colour GetRed", "color", "call", "GetRed()", {}, 1);
    row("colour GetGreen", "color", "call", "GetGreen()", {}, 2);
    row("colour GetBlue", "color", "call", "GetBlue()", {}, 3);
    row("colour colorIndex", "color", "set", "colorIndex", {5}, 5);
    row("entity Lineweight", "entity", "set", "Lineweight", {30}, 30);
    row("entity LineType", "entity", "set", "LineType", {"HIDDEN"}, "HIDDEN");
    row("entity colorIndex", "entity", "set", "colorIndex", {3}, 3);
    row("entity TrueColor", "entity", "object", "TrueColor");
    row("entity Layer", "entity", "set", "Layer", {"0"}, "0");
    row("entity SetLayer", "entity", "call", "SetLayer(QString)", {"0"}, true);
    row("CurrentSelect", "selectionSet", "call", "CurrentSelect(QVariant)", {"{emptyFilter}"}, true);
    row("AllSelect", "selectionSet", "call", "AllSelect(QVariant)", {"{filter}"}, true);
    // Without brackets, so the exact signature is not compared.
    row("Count", "selectionSet", "call", "Count", {}, 1);
    row("Item", "selectionSet", "object", "Item(const qint64&)", {qint64(0)});
    row("resbuf Count", "resbuf", "call", "Count()", {}, 2);
    row("resbuf AtString", "resbuf", "call", "AtString(int)", {0}, "Model");
    row("resbuf AtLong", "resbuf", "call", "AtLong(int)", {0}, 0);
    row("resbuf AddStringEx", "resbuf", "call", "AddStringEx(QString, int)", {"VxDimLayer", 8}, true);
}

void TestConformance::programUseResolves() {
    QFETCH(QString, on);
    QFETCH(QString, kind);
    QFETCH(QByteArray, member);
    QFETCH(QVariantList, args);
    QFETCH(QVariant, expected);
    QAxBase *target = object(on);
    QVERIFY(target);
    // Events are raised by the control, not called on it, so these two kinds leave before the
    // recorder is set up.
    if (kind == QLatin1String("event"))
        return checkEvent(member);
    if (kind == QLatin1String("custom"))
        return checkCustomEvent(QString::fromLatin1(member), expected.toInt());

    // Resolved before the recorder exists: {layerId} makes a call of its own, which would
    // otherwise be the first one recorded. A named list is needed because dynamicCall can write
    // out parameters back into it.
    QVariantList values = resolvedArgs(args);
    AxCallRecorder recorder;
    if (kind == QLatin1String("call")) {
        // Has to be arranged before the call, which does not return until the dialog is closed.
        // value(0) is used because args may be empty.
        if (args.value(0) == QVariant(QStringLiteral("Vx_ShowDrawSetDialog")))
            whenModalShown([](QWidget *dialog) { dialog->close(); }); // the engine's dialogs are modal
        const QVariant answer = target->dynamicCall(member.constData(), values);
        if (expected.isValid())
            QCOMPARE(answer, expected);
    } else if (kind == QLatin1String("object")) {
        QVERIFY(target->querySubObject(member.constData(), values));
    } else if (kind == QLatin1String("get")) {
        const QVariant value = target->controlProperty(member.constData());
        QVERIFY(value.isValid());
        if (expected.isValid())
            QCOMPARE(value, expected);
    } else if (kind == QLatin1String("set")) {
        QVERIFY(target->setControlProperty(member.constData(), values.first()));
        if (expected.isValid()) {
            // Read back, since setting reports success but not what was stored.
            QVariant value = target->controlProperty(member.constData());
            // The control may hand a colour over as another variant type, and the comparison needs
            // both sides to be QColor.
            if (expected.userType() == QMetaType::QColor)
                value = value.value<QColor>();
            QCOMPARE(value, expected);
        }
    }
    // The first record is the member under test; a later one can come from reading a property
    // back.
    const QList<AxCall> calls = recorder.calls();
    QVERIFY(!calls.isEmpty());
    // A call that finds no member also returns, with an invalid value, and a row without an
    // expected value would not notice.
    QVERIFY2(calls.first().resolved, member.constData());
    // Members the program calls by signature exist in exactly that signature.
    if (member.contains('('))
        QCOMPARE(calls.first().resolvedAs, AxDispatch::parseSignature(member).normalised());
}

// Finds the view by class name, as its type is not included here; null if the control has none.
QWidget *TestConformance::drawingView() const {
    for (QWidget *child : m_control->findChildren<QWidget *>()) {
        if (child->inherits("cad::DrawingView"))
            return child;
    }
    return nullptr;
}

void TestConformance::checkEvent(const QByteArray &signature) {
    auto *sink = static_cast<EventSink *>(m_host.get());
    ZoDivoZ control(m_control);
    QWidget *view = drawingView();
    QVERIFY(view);
    // init already opened a drawing and may have raised events, so counting starts anew.
    sink->byName.clear();
    sink->bySignature.clear();
    if (signature == "InitComplete()") {
        QTRY_COMPARE(sink->byName.value(signature), 0); // was counted before the clear
        QAxWidget *fresh = new QAxWidget(sink);
        fresh->setObjectName(QStringLiteral("axWidget"));
        QVERIFY(fresh->setControl(ZoDivoZ::classId()));
        QMetaObject::connectSlotsByName(sink);
        connect(fresh, SIGNAL(InitComplete()), sink, SLOT(initComplete()));
    } else if (signature == "CustomEvent(QString)") {
        // Set before the command starts, so that its first prompt is already reported.
        control.SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
        control.SendStringToExecute(QStringLiteral("Vx_Line"));
    } else if (signature == "ObjectModifyed(qlonglong,bool)") {
        // Switched on first; the layer change below is what should raise the event.
        control.SetIniset(QStringLiteral("ObjectModifyEvent=Y"));
        VxDrawApplication app;
        app.WorkingDatabase()->GetLayerTable()->GetAt(QStringLiteral("Walls"), false)->SetIsOff(true);
    } else if (signature == "VxKeyDown(int,int&)" || signature == "VxKeyText(QString)") {
        // One key press serves both key events; the row's signature decides which counter is
        // looked at.
        QTest::keyClick(view, Qt::Key_L);
    } else if (signature == "OpenFileComplete()") {
        QVERIFY(control.OpenDwgFile(m_layered));
    } else if (signature == "CommandEnded(QString)") {
        whenModalShown([](QWidget *dialog) { dialog->close(); }); // the layer manager is modal
        control.SendStringToExecute(QStringLiteral("VxLayerManager"));
    } else if (signature == "SetTipCoord(QString,double,double,double)") {
        // A move with no button held, sent straight to the view, so the real mouse pointer plays
        // no part.
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }
    // The event may arrive through the event loop, hence the wait. The second check needs none, as
    // both slots hang on the same signal. At least one is asked for, since an event may come more
    // than once.
    QTRY_VERIFY(sink->byName.value(signature) >= 1);
    QVERIFY(sink->bySignature.value(signature) >= 1);
}

void TestConformance::checkCustomEvent(const QString &name, int items) {
    auto *sink = static_cast<EventSink *>(m_host.get());
    ZoDivoZ control(m_control);
    // Drops names collected during init, so a hit is from the step below.
    sink->customEvents.clear();
    if (name == QLatin1String("UserEvent_PropertyDatas"))
        return checkPropertyReport(items);
    control.SetIniset(QStringLiteral("ENABLECOMMADLINEINFO=Y"));
    control.SendStringToExecute(QStringLiteral("Vx_Line"));
    QTRY_VERIFY(sink->customEvents.contains(name));
    // The parameters are not part of the signal; they are fetched from the control after the name
    // has arrived.
    IVxDrawResbuf *params = control.CustomEventParam();
    QVERIFY(params);
    // A longer list is accepted too. Item 1, read next, lies within the number asked for.
    QVERIFY(params->Count() >= items);
    QVERIFY(params->AtString(1).contains(QLatin1String("Vx_Line")));
}

// The properties of the selection, reported when the user picks objects in the view: here a
// crossing window over the whole view, which takes every object of the drawing.
void TestConformance::checkPropertyReport(int items) {
    auto *sink = static_cast<EventSink *>(m_host.get());
    ZoDivoZ control(m_control);
    QWidget *view = drawingView();
    QVERIFY(view);
    // The view needs a real size and a shown window, since the pick is made in its pixels.
    m_host->resize(640, 480);
    m_control->setGeometry(0, 0, 640, 480);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // After sizing, so the whole drawing is fitted to the final view and lies inside the window
    // drawn below.
    control.ZoomAll();
    // Two pixels in from the corners, so both points lie inside the view.
    const QPoint from(view->width() - 2, view->height() - 2), to(2, 2); // right to left: crossing
    // Follows Qt's rule for mouse events: a move has no button of its own and shows the held ones,
    // while a release names the button but no longer holds it.
    const auto mouse = [view](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QTRY_VERIFY(sink->customEvents.contains(QStringLiteral("UserEvent_PropertyDatas")));
    IVxDrawResbuf *params = control.CustomEventParam();
    QVERIFY(params);
    QCOMPARE(params->Count(), items);
    // Line, circle and text on three layers share none: the layer shown is the current one.
    QCOMPARE(params->AtString(5), QStringLiteral("0"));
}

QTEST_MAIN(TestConformance)
#include "tst_conformance.moc"
