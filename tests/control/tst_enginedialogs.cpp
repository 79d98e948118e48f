/*
 * Each test row opens a generated layered drawing in a fresh control and registers a handler with
 * whenModalShown before the call that opens a modal dialog. The handler works the dialog's widgets
 * and closes it, after which the call returns and the test goes on. Checks go through saved(),
 * which writes the drawing out and sends its path to one Python process kept running for the whole
 * run. Undo and selection are instead reached directly in the live document, with the drawing's
 * mutex held.
 */
#include "drawcontrol.h"
#include "drawingfixture.h"
#include "modaldriver.h"
#include "resbufobject.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

// The engine's own dialogs driven through their widgets against the real engine: the layer
// manager, the layer and property commands and the drafting settings. Results are read back from
// the saved drawing with ezdxf.

using Driver = std::function<void(QWidget *dialog)>;
// Lets a std::function travel in a QVariant, which addColumn<Driver> and QFETCH need. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(Driver)

namespace {

// Layer table columns of the layer manager.
enum {
    // Counting starts at 1 because column 0 holds the mark of the current layer; the "current
    // layer" row reads its ✓ there.
    NameColumn = 1,
    OnColumn = 2,
    FrozenColumn = 3,
    LockedColumn = 4,
    ColorColumn = 5,
    LinetypeColumn = 6,
    LineweightColumn = 7
};

// Looks the widget up by object name and type at any depth below the parent. A null parent or an
// unknown name gives null, and the warning then tells which name was asked for.
template <typename T> T *child(QWidget *parent, const char *name) {
    T *widget = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

// Relies on the dialog having a button box named buttonBox with a standard OK button. click() runs
// the connected slots before it returns.
void clickOk(QWidget *dialog) {
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}
void clickCancel(QWidget *dialog) {
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
}
// The layer manager is left through Close, not OK: its edits take effect as they are made, so
// closing has nothing left to confirm.
void closeManager(QWidget *dialog) {
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Close)->click();
}

QTableWidget *layerTable(QWidget *dialog) {
    return child<QTableWidget>(dialog, "tableWidget_layers");
}

// The match is exact and case-sensitive. The row is searched anew on each call, so no index goes
// stale when a layer is added, renamed or deleted; after a rename, use the new name.
int rowOf(QWidget *dialog, const QString &layer) {
    QTableWidget *table = layerTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, NameColumn)->text() == layer)
            return row;
    }
    qWarning("no row for layer %s", qPrintable(layer));
    return -1;
}

// The item stays owned by the table. Calling setText or setCheckState on it makes the table emit
// itemChanged, as an edit by hand does, and that is how the rows below rename and switch layers.
QTableWidgetItem *cell(QWidget *dialog, const QString &layer, int column) {
    return layerTable(dialog)->item(rowOf(dialog, layer), column);
}

// The event goes to the viewport because an item view receives its cell clicks there, and
// visualItemRect gives its rectangle in viewport coordinates. Where the click opens a chooser, the
// chooser's handler must be registered beforehand.
void clickCell(QWidget *dialog, const QString &layer, int column) {
    QTableWidget *table = layerTable(dialog);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(cell(dialog, layer, column)).center());
}

// The delete and set-current buttons take no layer name, so the row has to be selected before
// either is clicked.
void selectLayerRow(QWidget *dialog, const QString &layer) {
    layerTable(dialog)->selectRow(rowOf(dialog, layer));
}

QString message(QWidget *dialog) {
    return child<QLabel>(dialog, "label_message")->text();
}

// Picks the item with this text in a linetype or lineweight chooser, then OK.
void chooseInList(QWidget *chooser, const QString &text) {
    auto *list = child<QListWidget>(chooser, "listWidget_choices");
    // MatchExactly compares the whole text, so a linetype whose name merely starts with the wanted
    // one is not taken. A failing QVERIFY2 marks the test failed but returns from this helper
    // only.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
    clickOk(chooser);
}

// Picks an index colour in the colour chooser, then OK.
void chooseIndexColor(QWidget *chooser, int index) {
    // The index is part of the button's object name: 30 looks for toolButton_aci_30.
    child<QToolButton>(chooser, qPrintable(QStringLiteral("toolButton_aci_%1").arg(index)))->click();
    clickOk(chooser);
}

// Picks a true colour through Qt's colour dialog, then OK.
void chooseTrueColor(QWidget *chooser, QColor color) {
    // Registered before the button is clicked, since the click opens the colour dialog on top of
    // the chooser. The cast makes the test fail if some other modal window comes up.
    whenModalShown([color](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        dialog->setCurrentColor(color);
        dialog->accept();
    });
    // Two dialogs are open at this point: the handler above accepts the inner one during this
    // click, and clickOk then confirms the chooser itself.
    child<QPushButton>(chooser, "pushButton_trueColor")->click();
    clickOk(chooser);
}

// What a saved drawing holds, as ezdxf reads it: one Python for the whole run reads the path of a saved
// drawing per line and answers with one line of JSON (starting Python and ezdxf for each of the forty
// checks took most of the test's time).
const char kDump[] = R"(
import sys, json, ezdxf
def dump(path):
    doc = ezdxf.readfile(path)
    layers = {}
    for l in doc.layers:
        layers[l.dxf.name] = {'on': not l.is_off(), 'frozen': l.is_frozen(), 'locked': l.is_locked(),
                              'color': abs(l.dxf.color), 'rgb': list(l.rgb) if l.rgb else None,
                              'linetype': l.dxf.linetype, 'lineweight': l.dxf.lineweight}
    entities = []
    for e in doc.modelspace():
        entities.append({'type': e.dxftype(), 'layer': e.dxf.layer, 'color': e.dxf.color,
                         'rgb': list(e.rgb) if e.rgb else None, 'linetype': e.dxf.linetype,
                         'lineweight': e.dxf.lineweight})
    h = doc.header
    return {'layers': layers, 'entities': entities, 'clayer': h.get('$CLAYER'), 'cecolor': h.get('$CECOLOR'),
            'celtype': h.get('$CELTYPE'), 'celweight': h.get('$CELWEIGHT')}
for path in sys.stdin:
    try:
        print(json.dumps(dump(path.rstrip("\n"))), flush=True)
    except Exception as e:  # this drawing's checks fail; the next ones go on
        print(json.dumps({'error': repr(e)}), flush=True)
)";

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot's _data partner for its
// rows, with init() and cleanup() around each row. The control therefore lives for one row, while
// the directory and the Python process serve the whole run.
class TestEngineDialogs : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void layerManagerEdits_data();
    void layerManagerEdits();
    void layerManagerSessionIsOneUndoStep();
    void layerManagerEndsItsCommand();
    void cancellingTheCommandClosesTheManager();
    void openAllLayersIsOneUndoStep();
    void selOffLayerSwitchesOffTheSelectedObjectsLayers();
    void selOffLayerWithoutSelectionSaysSo();
    void propertyCommands_data();
    void propertyCommands();
    void propertyCommandWithoutSelectionSetsTheCurrentPropertyOnly();
    void draftingSettings_data();
    void draftingSettings();
    void dialogsKeepTheirLookInADarkHost_data();
    void dialogsKeepTheirLookInADarkHost();

  private:
    QJsonObject saved();
    // An unknown name gives an empty object, whose values are undefined: toVariant() is then
    // invalid and toBool() false.
    QJsonObject layer(const QJsonObject &drawing, const QString &name) {
        return drawing.value("layers").toObject().value(name).toObject();
    }
    QJsonObject entity(const QJsonObject &drawing, const QString &type);
    cad::ObjectId entityId(const QString &type);
    void select(const QStringList &types);
    // Runs a command whose dialog `drive` answers.
    void runWithDialog(const QString &command, const Driver &drive);

    // Holds the source drawing and the saved copy, and removes both when it is destroyed. As the
    // first member it is destroyed last, after the control and the process that use its files.
    QTemporaryDir m_dir;
    // Opened anew by init(); saved() writes to another path, so the source stays the same for all
    // rows.
    QString m_layered;
    std::unique_ptr<DrawControl> m_control;
    QProcess m_ezdxf; // runs kDump
};

// A failure here makes Qt Test skip the test functions, which fits since all of them need the
// drawing and most need the reader process.
void TestEngineDialogs::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_layered = m_dir.filePath("layered.dxf");
    const QString error = DrawingFixture::writeLayered(m_layered);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An unset and an empty variable both read as empty, so either falls back to the system's
    // Python. The interpreter chosen must be able to import ezdxf.
    QString python = QString::fromLocal8Bit(qgetenv("TW_PYTHON"));
    if (python.isEmpty())
        python = QStringLiteral("/usr/bin/python3");
    // The script is passed with -c, which leaves standard input free for the drawing paths.
    // waitForStarted shows just that the interpreter was launched; a failing import turns up at
    // the first saved(), which prints the process's error output.
    m_ezdxf.start(python, {QStringLiteral("-c"), QString::fromUtf8(kDump)});
    QVERIFY2(m_ezdxf.waitForStarted(), qPrintable(m_ezdxf.errorString()));
}

void TestEngineDialogs::cleanupTestCase() {
    m_ezdxf.closeWriteChannel(); // its loop ends
    // The wait is bounded so that a hanging interpreter cannot stall the end of the run.
    if (!m_ezdxf.waitForFinished(30000))
        m_ezdxf.kill();
}

// A new control per row keeps the undo history, the current layer, the current properties and the
// selection of one row out of the next.
void TestEngineDialogs::init() {
    m_control = std::make_unique<DrawControl>();
    QVERIFY2(m_control->OpenDwgFile(m_layered), qPrintable(m_control->LastFileMessage()));
}

// Destroying the control also drops the CustomEvent connections, whose lambdas refer to locals of
// the finished test.
void TestEngineDialogs::cleanup() {
    m_control.reset();
}

// Gives the drawing's current state as kDump's JSON object, or an empty one after a warning when
// saving or reading failed. One path line is answered by one JSON line, errors included, so
// requests and answers stay in step between calls.
QJsonObject TestEngineDialogs::saved() {
    const QString path = m_dir.filePath("saved.dxf");
    // The path is the same on each call. Without the removal, a save that wrote nothing could be
    // answered with the previous state.
    QFile::remove(path);
    if (!m_control->SaveDwgFile(path)) {
        qWarning("save failed: %s", qPrintable(m_control->LastFileMessage()));
        return {};
    }
    // The newline ends the request: the script's loop takes one path per line.
    m_ezdxf.write(path.toUtf8() + '\n');
    // waitForReadyRead may return with just part of a long answer, so the loop goes on until a
    // whole line is there. It also ends when the process has exited or when 60 seconds pass
    // without new output.
    while (!m_ezdxf.canReadLine() && m_ezdxf.state() == QProcess::Running && m_ezdxf.waitForReadyRead(60000)) {
    }
    if (!m_ezdxf.canReadLine()) {
        qWarning("ezdxf: %s", m_ezdxf.readAllStandardError().constData());
        return {};
    }
    const QJsonObject read = QJsonDocument::fromJson(m_ezdxf.readLine()).object();
    // The script reports an unreadable drawing under this key and keeps running, so later calls
    // still get answers.
    if (read.contains("error")) {
        qWarning("ezdxf: %s", qPrintable(read.value("error").toString()));
        return {};
    }
    return read;
}

// Returns the first entity of this DXF type in model space order, or an empty object. entityId()
// makes the same search in the live document, which is how a test can select an object and then
// find it in the saved file.
QJsonObject TestEngineDialogs::entity(const QJsonObject &drawing, const QString &type) {
    for (const QJsonValue &value : drawing.value("entities").toArray()) {
        if (value.toObject().value("type").toString() == type)
            return value.toObject();
    }
    return {};
}

cad::ObjectId TestEngineDialogs::entityId(const QString &type) {
    // The mutex guards the document for the whole walk. What leaves the function is an id, not a
    // reference into the document.
    std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
    const cad::Document &doc = *m_control->drawing()->document;
    for (cad::ObjectId id : doc.entities(doc.modelSpace())) {
        if (cad::entityTypeName(*doc.entity(id)) == type)
            return id;
    }
    return cad::kNoObject;
}

// A type missing from the drawing puts kNoObject into the selection, so pass types that the
// fixture contains.
void TestEngineDialogs::select(const QStringList &types) {
    QVector<cad::ObjectId> ids;
    for (const QString &type : types)
        ids << entityId(type);
    {
        // The lock covers just the assignment; entityId() above takes it by itself, and
        // selectionChanged() is called after the block has released it.
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        m_control->drawing()->selection = ids;
    }
    m_control->selectionChanged();
}

// The handler goes in before the command, because SendStringToExecute returns only once the dialog
// is done. That is also why shown can be checked straight after the call, and why drive must close
// the dialog.
void TestEngineDialogs::runWithDialog(const QString &command, const Driver &drive) {
    bool shown = false;
    whenModalShown([&shown, drive](QWidget *dialog) {
        shown = true;
        drive(dialog);
    });
    QVERIFY(m_control->SendStringToExecute(command));
    QVERIFY2(shown, "the dialog did not show");
    // Closing the dialog must also end its command. The call fills in the name of a command still
    // running, which becomes the failure text.
    QString running;
    QVERIFY2(!m_control->IsRuningCommand(running), qPrintable(running));
}

// ---- the layer manager

void TestEngineDialogs::layerManagerEdits_data() {
    QTest::addColumn<Driver>("drive");
    QTest::addColumn<QString>("layer");
    // Names a field of kDump's layer entry, except for two special values: "exists" tests whether
    // the layer is there at all, and "clayer" compares the drawing's current layer and ignores the
    // layer column.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("refusal"); // a text the dialog shows, "" for none

    // The dialog picks the name of a new layer itself; in this fixture the first one is 图层1.
    QTest::newRow("new layer") << Driver([](QWidget *d) {
        child<QPushButton>(d, "pushButton_newLayer")->click();
    }) << "图层1"
                               << "on" << QVariant(true) << "";
    // The expected colour is the one Walls has in the fixture, so finding it under the new name
    // shows that the layer was renamed rather than replaced by a fresh one.
    QTest::newRow("rename, Chinese") << Driver([](QWidget *d) {
        cell(d, "Walls", NameColumn)->setText("外墙");
    }) << "外墙"
                                     << "rgb" << QVariant(QVariantList{10, 20, 30}) << "";
    // The fixture's layer is spelled "Hidden", so the refusal also shows that names are compared
    // without regard to case. Walls keeps its name and its colour.
    QTest::newRow("rename onto an existing name")
        << Driver([](QWidget *d) { cell(d, "Walls", NameColumn)->setText("hidden"); }) << "Walls"
        << "rgb" << QVariant(QVariantList{10, 20, 30}) << "已存在";
    QTest::newRow("delete unused layer") << Driver([](QWidget *d) {
        selectLayerRow(d, "Hidden");
        child<QPushButton>(d, "pushButton_deleteLayer")->click();
    }) << "Hidden"
                                         << "exists" << QVariant(false) << "";
    QTest::newRow("delete 0 refused") << Driver([](QWidget *d) {
        selectLayerRow(d, "0");
        child<QPushButton>(d, "pushButton_deleteLayer")->click();
    }) << "0"
                                      << "exists" << QVariant(true) << "不能删除图层“0”";
    // The fixture's LINE lies on Walls, which is what makes this layer undeletable.
    QTest::newRow("delete layer in use refused") << Driver([](QWidget *d) {
        selectLayerRow(d, "Walls");
        child<QPushButton>(d, "pushButton_deleteLayer")->click();
    }) << "Walls"
                                                 << "exists" << QVariant(true) << "仍有对象";
    // The layer is made current first, so that the refusal is about the current layer.
    QTest::newRow("delete current refused") << Driver([](QWidget *d) {
        selectLayerRow(d, "图层一");
        child<QPushButton>(d, "pushButton_setCurrent")->click();
        child<QPushButton>(d, "pushButton_deleteLayer")->click();
    }) << "图层一"
                                            << "exists" << QVariant(true) << "当前图层";
    QTest::newRow("switch off") << Driver([](QWidget *d) {
        cell(d, "图层一", OnColumn)->setCheckState(Qt::Unchecked);
    }) << "图层一"
                                << "on" << QVariant(false) << "";
    QTest::newRow("switch on") << Driver([](QWidget *d) {
        cell(d, "Hidden", OnColumn)->setCheckState(Qt::Checked);
    }) << "Hidden"
                               << "on" << QVariant(true) << "";
    QTest::newRow("freeze") << Driver([](QWidget *d) {
        cell(d, "VxDimLayer", FrozenColumn)->setCheckState(Qt::Checked);
    }) << "VxDimLayer"
                            << "frozen" << QVariant(true) << "";
    QTest::newRow("freeze current refused") << Driver([](QWidget *d) {
        cell(d, "0", FrozenColumn)->setCheckState(Qt::Checked);
        QCOMPARE(cell(d, "0", FrozenColumn)->checkState(), Qt::Unchecked); // the row shows it as it is
    }) << "0"
                                            << "frozen" << QVariant(false) << "不能冻结当前图层";
    QTest::newRow("lock") << Driver([](QWidget *d) {
        cell(d, "Walls", LockedColumn)->setCheckState(Qt::Checked);
    }) << "Walls"
                          << "locked" << QVariant(true) << "";
    // Here a handler is registered from within a handler: the manager is already showing, and the
    // next modal window is the chooser that the cell click opens.
    QTest::newRow("colour index") << Driver([](QWidget *d) {
        whenModalShown([](QWidget *chooser) { chooseIndexColor(chooser, 30); });
        clickCell(d, "图层一", ColorColumn);
    }) << "图层一"
                                  << "color" << QVariant(30) << "";
    QTest::newRow("true colour") << Driver([](QWidget *d) {
        whenModalShown([](QWidget *chooser) { chooseTrueColor(chooser, QColor(1, 2, 3)); });
        clickCell(d, "图层一", ColorColumn);
    }) << "图层一"
                                 << "rgb" << QVariant(QVariantList{1, 2, 3}) << "";
    // 6 is the colour this layer has in the fixture. Had the cancelled pick been applied, the
    // saved value would be 30.
    QTest::newRow("colour cancelled") << Driver([](QWidget *d) {
        whenModalShown([](QWidget *chooser) {
            child<QToolButton>(chooser, "toolButton_aci_30")->click();
            clickCancel(chooser);
        });
        clickCell(d, "图层一", ColorColumn);
    }) << "图层一"
                                      << "color" << QVariant(6) << "";
    QTest::newRow("linetype") << Driver([](QWidget *d) {
        whenModalShown([](QWidget *chooser) { chooseInList(chooser, "DASHED"); });
        clickCell(d, "Walls", LinetypeColumn);
    }) << "Walls"
                              << "linetype" << QVariant("DASHED") << "";
    // DXF stores lineweights in hundredths of a millimetre, so 0.50 mm is saved as 50.
    QTest::newRow("lineweight") << Driver([](QWidget *d) {
        whenModalShown([](QWidget *chooser) { chooseInList(chooser, "0.50毫米"); });
        clickCell(d, "Walls", LineweightColumn);
    }) << "Walls"
                                << "lineweight" << QVariant(50) << "";
    QTest::newRow("current layer") << Driver([](QWidget *d) {
        selectLayerRow(d, "VxDimLayer");
        child<QPushButton>(d, "pushButton_setCurrent")->click();
        QCOMPARE(cell(d, "VxDimLayer", 0)->text(), QStringLiteral("✓"));
    }) << ""
                                   << "clayer" << QVariant("VxDimLayer") << "";
}

// Runs one row: drive makes the edit, the message is noted, the manager closes, and the saved
// drawing is compared. An empty refusal demands that no message showed; otherwise the message must
// contain the given text.
void TestEngineDialogs::layerManagerEdits() {
    QFETCH(Driver, drive);
    QFETCH(QString, layer);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QString, refusal);

    QString shownMessage;
    runWithDialog("VxLayerManager", [&](QWidget *dialog) {
        drive(dialog);
        // Read before closeManager(), while the dialog is sure to exist.
        shownMessage = message(dialog);
        closeManager(dialog);
    });
    if (refusal.isEmpty())
        QCOMPARE(shownMessage, QString());
    else
        QVERIFY2(shownMessage.contains(refusal), qPrintable(shownMessage));

    const QJsonObject drawing = saved();
    QVERIFY(!drawing.isEmpty());
    // Numbers read from JSON may have another type than the int in the row; QVariant compares
    // numeric values after conversion, also inside lists such as the rgb triples.
    if (key == "clayer")
        QCOMPARE(drawing.value("clayer").toVariant(), expected);
    else if (key == "exists")
        QCOMPARE(drawing.value("layers").toObject().contains(layer), expected.toBool());
    else
        QCOMPARE(this->layer(drawing, layer).value(key).toVariant(), expected);
}

// Makes three different edits in one session (a rename, a switch and a new layer) and expects a
// single undo to take back all of them.
void TestEngineDialogs::layerManagerSessionIsOneUndoStep() {
    runWithDialog("VxLayerManager", [](QWidget *dialog) {
        cell(dialog, "Walls", NameColumn)->setText("外墙");
        cell(dialog, "Hidden", OnColumn)->setCheckState(Qt::Checked);
        child<QPushButton>(dialog, "pushButton_newLayer")->click();
        closeManager(dialog);
    });
    {
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        QVERIFY(m_control->drawing()->document->undo());
    }
    const QJsonObject drawing = saved();
    QVERIFY(drawing.value("layers").toObject().contains("Walls"));
    QVERIFY(!drawing.value("layers").toObject().contains("图层1"));
    QCOMPARE(layer(drawing, "Hidden").value("on").toBool(), false);
    // The line names its layer in the saved file, so it must follow the rename back as well.
    QCOMPARE(entity(drawing, "LINE").value("layer").toString(), QStringLiteral("Walls"));
}

void TestEngineDialogs::layerManagerEndsItsCommand() {
    QSignalSpy ended(m_control.get(), &DrawControl::CommandEnded);
    bool runningWhileShown = false;
    // The command is sent in lower case but reported as VxLayerManager, both while it runs and
    // when it ends: lookup ignores case and the registered spelling is what the host sees.
    runWithDialog("vxlayermanager", [&](QWidget *dialog) {
        QString name;
        runningWhileShown = m_control->IsRuningCommand(name) && name == "VxLayerManager";
        closeManager(dialog);
    });
    QVERIFY(runningWhileShown);
    // Retries while events are processed, so the signal may also arrive after the command call has
    // returned.
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toString(), QStringLiteral("VxLayerManager"));
}

// The host may end the command while its dialog shows: the dialog closes, nothing is left running.
void TestEngineDialogs::cancellingTheCommandClosesTheManager() {
    QSignalSpy ended(m_control.get(), &DrawControl::CommandEnded);
    // Becomes null by itself when the dialog is destroyed, so the check after the command can
    // accept a deleted dialog as well as a hidden one without touching freed memory.
    QPointer<QWidget> shownDialog;
    // runWithDialog() would suit a driver that closes the dialog; here StopAllCommand() alone has
    // to do so, or the command call below would not return.
    whenModalShown([&](QWidget *dialog) {
        shownDialog = dialog;
        cell(dialog, "图层一", OnColumn)->setCheckState(Qt::Unchecked);
        m_control->StopAllCommand();
    });
    QVERIFY(m_control->SendStringToExecute("VxLayerManager"));
    QVERIFY(shownDialog.isNull() || !shownDialog->isVisible());
    QString running;
    QVERIFY(!m_control->IsRuningCommand(running));
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(layer(saved(), "图层一").value("on").toBool(), false); // what was done stays done
}

// ---- layer commands without a dialog

void TestEngineDialogs::openAllLayersIsOneUndoStep() {
    QVERIFY(m_control->SendStringToExecute("_OpenAllLayer"));
    // In the fixture Hidden is switched off, Frozen is frozen and Locked is locked; the command is
    // expected to change the first two.
    QJsonObject drawing = saved();
    QCOMPARE(layer(drawing, "Hidden").value("on").toBool(), true);
    QCOMPARE(layer(drawing, "Frozen").value("frozen").toBool(), false);
    QCOMPARE(layer(drawing, "Locked").value("locked").toBool(), true); // locks are not its business

    {
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        QVERIFY(m_control->drawing()->document->undo());
    }
    drawing = saved();
    QCOMPARE(layer(drawing, "Hidden").value("on").toBool(), false);
    QCOMPARE(layer(drawing, "Frozen").value("frozen").toBool(), true);
}

void TestEngineDialogs::selOffLayerSwitchesOffTheSelectedObjectsLayers() {
    // The line lies on Walls and the text on VxDimLayer. Layer 0 holds neither, so it must stay
    // on.
    select({"LINE", "TEXT"});
    QVERIFY(m_control->SendStringToExecute("_SelOffLayer"));
    const QJsonObject drawing = saved();
    QCOMPARE(layer(drawing, "Walls").value("on").toBool(), false);
    QCOMPARE(layer(drawing, "VxDimLayer").value("on").toBool(), false);
    QCOMPARE(layer(drawing, "0").value("on").toBool(), true);
    std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
    QVERIFY(m_control->drawing()->selection.isEmpty()); // unseen objects do not stay picked
}

void TestEngineDialogs::selOffLayerWithoutSelectionSaysSo() {
    QVERIFY(m_control->applySettings("ENABLECOMMADLINEINFO=Y"));
    QStringList history;
    // The signal carries just the event's name. The handler fetches the parameters with
    // CustomEventParam() and owns the object it gets, hence the unique_ptr.
    connect(m_control.get(), &DrawControl::CustomEvent, this, [&](const QString &name) {
        if (name != "Vx_CommandLineInformation")
            return;
        std::unique_ptr<QObject> params(m_control->CustomEventParam());
        // Item 1 holds the text. value(1) gives a default item instead of failing when the list is
        // shorter.
        history << static_cast<ResbufObject *>(params.get())->items().value(1).value.toString();
    });
    QVERIFY(m_control->SendStringToExecute("_SelOffLayer"));
    QTRY_VERIFY(!history.isEmpty());
    QVERIFY2(history.join('\n').contains("未选择对象"), qPrintable(history.join('\n')));
    const QJsonObject drawing = saved();
    // These layers are on in the fixture, so one found off would mean that the command acted
    // without a selection. Hidden is left out because it is off from the start.
    for (const QString &name : QStringList{"0", "Walls", "VxDimLayer", "图层一"})
        QVERIFY2(layer(drawing, name).value("on").toBool(), qPrintable(name));
}

// ---- the current properties, given to the selection too

void TestEngineDialogs::propertyCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<Driver>("drive");
    QTest::addColumn<QString>("entityKey");
    // Empty when the row has no header value to compare, as with the true colour.
    QTest::addColumn<QString>("headerKey");
    QTest::addColumn<QVariant>("expected");
    // False turns the checks round: expected is then the value that must not show up.
    QTest::addColumn<bool>("applied");

    QTest::newRow("colour index") << "Vx_Color" << Driver([](QWidget *d) { chooseIndexColor(d, 5); })
                                  << "color"
                                  << "cecolor" << QVariant(5) << true;
    // Colour number 0 stands for ByBlock in DXF.
    QTest::newRow("colour ByBlock") << "Vx_Color" << Driver([](QWidget *d) {
        child<QPushButton>(d, "pushButton_byBlock")->click();
        clickOk(d);
    }) << "color"
                                    << "cecolor" << QVariant(0) << true;
    QTest::newRow("true colour") << "Vx_Color"
                                 << Driver([](QWidget *d) { chooseTrueColor(d, QColor(200, 100, 50)); })
                                 << "rgb"
                                 << "" << QVariant(QVariantList{200, 100, 50}) << true;
    QTest::newRow("colour cancelled") << "Vx_Color" << Driver([](QWidget *d) {
        child<QToolButton>(d, "toolButton_aci_5")->click();
        clickCancel(d);
    }) << "color"
                                      << "cecolor" << QVariant(5) << false;
    QTest::newRow("linetype") << "Vx_Linetype" << Driver([](QWidget *d) { chooseInList(d, "HIDDEN"); })
                              << "linetype"
                              << "celtype" << QVariant("HIDDEN") << true;
    // 0.35 mm is stored as 35, in hundredths of a millimetre.
    QTest::newRow("lineweight") << "Vx_LWeight" << Driver([](QWidget *d) { chooseInList(d, "0.35毫米"); })
                                << "lineweight"
                                << "celweight" << QVariant(35) << true;
}

void TestEngineDialogs::propertyCommands() {
    QFETCH(QString, command);
    QFETCH(Driver, drive);
    QFETCH(QString, entityKey);
    QFETCH(QString, headerKey);
    QFETCH(QVariant, expected);
    QFETCH(bool, applied);

    // The text is left unselected as the control: it must not take on the new property.
    select({"LINE", "CIRCLE"});
    runWithDialog(command, drive);
    const QJsonObject drawing = saved();
    // Comparing this result with applied lets the same lines check both cases: a cancelled row
    // with expected 5 passes when neither the objects nor the header hold 5.
    const auto is = [&](const QJsonValue &value) { return value.toVariant() == expected; };
    QCOMPARE(is(entity(drawing, "LINE").value(entityKey)), applied);
    QCOMPARE(is(entity(drawing, "CIRCLE").value(entityKey)), applied);
    QVERIFY(!is(entity(drawing, "TEXT").value(entityKey))); // not selected
    if (!headerKey.isEmpty())
        QCOMPARE(is(drawing.value(headerKey)), applied);

    // A cancelled dialog made no undo step of its own, so there is nothing here to take back.
    if (!applied)
        return;
    {
        std::lock_guard<QRecursiveMutex> lock(m_control->drawing()->mutex);
        QVERIFY(m_control->drawing()->document->undo()); // the current property and the objects at once
    }
    const QJsonObject undone = saved();
    QVERIFY(!is(entity(undone, "LINE").value(entityKey)));
    QVERIFY(!is(entity(undone, "CIRCLE").value(entityKey)));
}

// The host's properties panel shows the new current colour at once.
void TestEngineDialogs::propertyCommandWithoutSelectionSetsTheCurrentPropertyOnly() {
    QList<QVariant> reported;
    connect(m_control.get(), &DrawControl::CustomEvent, this, [&](const QString &name) {
        if (name != "UserEvent_PropertyDatas")
            return;
        std::unique_ptr<QObject> params(m_control->CustomEventParam());
        // Keeps the items of the latest event alone, so the comparison below does not see a
        // mixture of several reports.
        reported.clear();
        for (const ResbufObject::Item &item : static_cast<ResbufObject *>(params.get())->items())
            reported << item.value;
    });
    runWithDialog("Vx_Color", [](QWidget *d) { chooseIndexColor(d, 3); });
    QTRY_VERIFY(!reported.isEmpty());
    QCOMPARE(reported.mid(0, 2), (QList<QVariant>{4, 3})); // an index colour, 3

    const QJsonObject drawing = saved();
    QCOMPARE(drawing.value("cecolor").toInt(), 3);
    // 256 means ByLayer in DXF and 1 is the circle's own colour; both stay, since nothing was
    // selected.
    QCOMPARE(entity(drawing, "LINE").value("color").toInt(), 256);
    QCOMPARE(entity(drawing, "CIRCLE").value("color").toInt(), 1);
}

// ---- drafting settings

void TestEngineDialogs::draftingSettings_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK writes") << true;
    QTest::newRow("Cancel does not") << false;
}

void TestEngineDialogs::draftingSettings() {
    QFETCH(bool, ok);
    // 39 is 32 + 4 + 2 + 1, so the endpoint bit (1) is set while node (8) and quadrant (16) are
    // clear. 512 is the additional mode that must survive.
    QVERIFY(m_control->SetSysVarLong("OSMODE", 39 | 512)); // a mode the dialog does not show stays
    bool shown = false;
    whenModalShown([&](QWidget *dialog) {
        shown = true;
        // These two checks show that the dialog starts from OSMODE, before the boxes are changed.
        QVERIFY(child<QCheckBox>(dialog, "checkBox_endpoint")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "checkBox_node")->isChecked());
        child<QCheckBox>(dialog, "checkBox_endpoint")->setChecked(false);
        child<QCheckBox>(dialog, "checkBox_node")->setChecked(true);
        child<QCheckBox>(dialog, "checkBox_quadrant")->setChecked(true);
        child<QCheckBox>(dialog, "checkBox_ortho")->setChecked(true);
        child<QCheckBox>(dialog, "checkBox_grid")->setChecked(true);
        child<QCheckBox>(dialog, "checkBox_polar")->setChecked(true);
        ok ? clickOk(dialog) : clickCancel(dialog);
    });
    // This dialog is opened through a call with a number instead of a command string, so
    // runWithDialog() does not apply and the handler is set up by hand.
    QVERIFY(m_control->CallDoubleParam1("Vx_ShowDrawSetDialog", 1.0));
    QVERIFY(shown);

    // With OK, OSMODE loses 1 and gains 8 and 16: 38 + 8 + 16 + 512 = 574. With Cancel it stays at
    // 39 + 512 = 551, and the other three variables stay 0.
    const QList<QPair<QString, int>> expected = {
        {"OSMODE", ok ? (39 & ~1) | 8 | 16 | 512 : 39 | 512},
        {"ORTHOMODE", ok ? 1 : 0},
        {"GRIDMODE", ok ? 1 : 0},
        {"Vx_SetPoloarTracee", ok ? 1 : 0},
    };
    for (const auto &variable : expected) {
        // Starts at a value that no row expects, so a call that leaves it untouched cannot pass.
        int value = -1;
        QVERIFY(m_control->GetSysVarLong(variable.first, value));
        QCOMPARE(value, variable.second);
    }
}

// The macro needs just the class declaration, so the member definitions after it still belong to
// the test.
QTEST_MAIN(TestEngineDialogs)
void TestEngineDialogs::dialogsKeepTheirLookInADarkHost_data() {
    // An empty command stands for the drafting settings, which are opened by a call instead.
    QTest::addColumn<QString>("command");
    QTest::newRow("layer manager") << "VxLayerManager";
    QTest::newRow("colour chooser") << "Vx_Color";
    QTest::newRow("linetype chooser") << "Vx_Linetype";
    QTest::newRow("drafting settings") << "";
}

// A host whose window paints every widget below it dark (as the program's main window does):
// the engine's dialogs still show light backgrounds and buttons, and dark texts.
void TestEngineDialogs::dialogsKeepTheirLookInADarkHost() {
    QFETCH(QString, command);
    QWidget host;
    // A style sheet without a selector applies to the widget and all its descendants. Making the
    // control a child of this host is what exposes its dialogs to the dark background.
    host.setStyleSheet(QStringLiteral("background-color: rgb(20, 20, 20);"));
    m_control->setParent(&host);
    host.show();
    // Findings are collected instead of checked inside the handler: a failing QVERIFY there would
    // return before dialog->close() and leave the dialog open.
    QStringList problems;
    bool shown = false;
    whenModalShown([&](QWidget *dialog) {
        shown = true;
        const QImage image = dialog->grab().toImage();
        int dark = 0;
        int all = 0;
        // Samples every second pixel in both directions and counts those with a grey value under
        // 60; the host's rgb(20, 20, 20) has grey 20. A 640 x 480 dialog gives 320 x 240 = 76800
        // samples, of which up to 15360 may be dark, leaving room for texts and borders.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2, ++all)
                dark += qGray(image.pixel(x, y)) < 60;
        if (dark > all / 5)
            problems << QStringLiteral("dark share %1/%2").arg(dark).arg(all);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            const QImage face = button->grab().toImage();
            // Probes one pixel near the left edge at half height, which lies on the button's face
            // rather than on a centred caption. Hidden buttons are not judged.
            if (button->isVisible() && qGray(face.pixel(4, face.height() / 2)) < 150)
                problems << QStringLiteral("dark button %1").arg(button->text());
        }
        // close() works for all four dialogs, whichever buttons they have.
        dialog->close();
    });
    if (command.isEmpty())
        m_control->CallDoubleParam1(QStringLiteral("Vx_ShowDrawSetDialog"), 1.0);
    else
        m_control->SendStringToExecute(command);
    // Must come before the checks, which return on failure, and before host goes out of scope: a
    // parent deletes its children, and the control belongs to m_control.
    m_control->setParent(nullptr);
    QVERIFY(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

#include "tst_enginedialogs.moc"
