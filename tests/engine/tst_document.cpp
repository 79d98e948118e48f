// The drawing model: table rules, refused writes, undo/redo groups, change notification, queries.
#include "document.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace cad;

namespace {

// Properties are read through -> but written through edit(). The layer is held by name, not by id,
// which is why renaming a layer has to reach its entities.
Entity line(QPointF a, QPointF b, const QString &layer = QStringLiteral("0")) {
    Entity e;
    e.props.edit().layer = layer;
    e.geom = LineGeom{a, b};
    return e;
}

Entity circle(QPointF c, double r) {
    Entity e;
    e.geom = CircleGeom{c, r};
    return e;
}

Layer namedLayer(const QString &name) {
    Layer l;
    l.name = name;
    return l;
}

} // namespace

// Each test builds its own Document, so none depends on records or undo steps left by another. The
// _data slots fill the table from which the slot of the same name is run, once per row.
class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void newDrawingHasTheFixedRecords();
    void refusedLayerWritesLeaveItUnchanged_data();
    void refusedLayerWritesLeaveItUnchanged();
    void currentLayerRules();
    void renameFollowsEntitiesAndUndoesAsOneStep();
    void refusedEntityWrites_data();
    void refusedEntityWrites();
    void lockedLayerProtectsItsEntities();
    void undoRedoRestoresValues();
    void undoRedoOfEveryTableKind_data();
    void undoRedoOfEveryTableKind();
    void groupUndoesAsOneStep();
    void observersSeeEveryChange();
    void standardLinetypeIsAddedOnUse();
    void extentsAndQueries();
    void queriesFollowEveryKindOfChange();
    void blockCannotInsertItself();
};

void TestDocument::newDrawingHasTheFixedRecords() {
    Document doc;
    QVERIFY(doc.layerByName("0"));
    QCOMPARE(doc.currentLayer(), QStringLiteral("0"));
    QVERIFY(doc.linetypeId("continuous"));
    QVERIFY(doc.textStyleId("STANDARD"));
    QCOMPARE(doc.layoutNames(), QStringList({"Model", "Layout1"}));
    // Creating the fixed records must leave neither a modified mark nor an undo step; otherwise
    // the first undo in a new drawing could take away layer 0 or the model space.
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.canUndo());
    QString problem;
    QVERIFY2(doc.checkIntegrity(&problem), qPrintable(problem));
}

void TestDocument::refusedLayerWritesLeaveItUnchanged_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("field");
    // The second column reads field:value and is taken apart by the test, which applies it to a
    // copy of the layer named in the first.
    QTest::newRow("rename layer 0") << "0" << "name:A";
    // Names are compared without regard to case, so DOORS collides with the existing doors.
    QTest::newRow("rename to an existing name, other case") << "walls" << "name:DOORS";
    QTest::newRow("invalid name") << "walls" << "name:a*b";
    QTest::newRow("empty name") << "walls" << "name:";
    // A layer is what ByLayer resolves to, so it needs a colour of its own; the same goes for its
    // lineweight two rows down.
    QTest::newRow("ByLayer colour") << "walls" << "color:256";
    QTest::newRow("ByBlock colour") << "walls" << "color:0";
    QTest::newRow("odd lineweight") << "walls" << "lineweight:17";
    QTest::newRow("ByLayer lineweight") << "walls" << "lineweight:-1";
    // An unknown name is refused, while a standard one such as HIDDEN is added to the table on
    // use, as standardLinetypeIsAddedOnUse shows for an entity.
    QTest::newRow("unknown linetype") << "walls" << "linetype:NOSUCH";
    QTest::newRow("freeze current layer 0") << "0" << "frozen:1";
}

void TestDocument::refusedLayerWritesLeaveItUnchanged() {
    QFETCH(QString, target);
    QFETCH(QString, field);
    Document doc;
    QVERIFY(doc.addLayer(namedLayer("walls")));
    QVERIFY(doc.addLayer(namedLayer("doors")));
    const ObjectId id = doc.layerId(target);
    // A copy, not the pointer: compared through the pointer, the layer would be checked against
    // itself after the write.
    const Layer before = *doc.layer(id);
    const quint64 revision = doc.revision();
    Layer value = before;
    // "color:256" splits into "color" and "256"; a field not handled below would leave the value
    // as it was.
    const QString what = field.section(':', 0, 0), arg = field.section(':', 1);
    if (what == "name")
        value.name = arg;
    else if (what == "color")
        value.color = CadColor::fromIndex(arg.toInt());
    else if (what == "lineweight")
        value.lineweight = arg.toInt();
    else if (what == "linetype")
        value.linetype = arg;
    else if (what == "frozen")
        value.frozen = true;
    const Status s = doc.setLayer(id, value);
    QVERIFY(!s.ok);
    QVERIFY(!s.message.isEmpty());
    QCOMPARE(*doc.layer(id), before);
    // The revision must stand still too, so that a refusal does not pass for a change.
    QCOMPARE(doc.revision(), revision);
}

void TestDocument::currentLayerRules() {
    Document doc;
    Layer frozen = namedLayer("ice");
    frozen.frozen = true;
    QVERIFY(doc.addLayer(frozen));
    QVERIFY(!doc.setCurrentLayer("ice"));
    QVERIFY(!doc.setCurrentLayer("missing"));
    // The variable is a second way to the same setting and has to keep the same rule about frozen
    // layers.
    QVERIFY(!doc.setVariable("CLAYER", "ice"));
    QCOMPARE(doc.currentLayer(), QStringLiteral("0"));
    QVERIFY(doc.addLayer(namedLayer("work")));
    // Both the variable's name and the layer's name are matched without regard to case.
    QVERIFY(doc.setVariable("clayer", "WORK"));
    QCOMPARE(doc.currentLayer(), QStringLiteral("work")); // the table's spelling
    Layer work = *doc.layerByName("work");
    work.frozen = true;
    // The rule also holds from the other side: the layer that is already current cannot be frozen
    // or removed.
    QVERIFY(!doc.setLayer(doc.layerId("work"), work));
    QVERIFY(!doc.removeLayer(doc.layerId("work")));
    // The current layer is "work" at this point, so layer 0 is refused for being layer 0, not for
    // being current.
    QVERIFY(!doc.removeLayer(doc.layerId("0")));
    // Being frozen does not stop a removal; this layer is neither current nor used by an entity.
    QVERIFY(doc.removeLayer(doc.layerId("ice")));
    QVERIFY(!doc.layerByName("ice"));
    // Refused writes leave no step behind, so this undo meets the removal just made.
    QVERIFY(doc.undo());
    QVERIFY(doc.layerByName("ice"));
}

void TestDocument::renameFollowsEntitiesAndUndoesAsOneStep() {
    Document doc;
    QVERIFY(doc.addLayer(namedLayer("old")));
    QVERIFY(doc.setCurrentLayer("old"));
    ObjectId id;
    // The layer is given as OLD and stored in the table's spelling, so later comparisons of the
    // name need not allow for case.
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {1, 1}, "OLD"), &id));
    QCOMPARE(doc.entity(id)->props->layer, QStringLiteral("old"));
    QVERIFY(!doc.removeLayer(doc.layerId("old")));
    Layer renamed = *doc.layerByName("old");
    renamed.name = "新图层";
    // One call has to rewrite three things: the layer record, the name held by the entity, and the
    // current layer. A single undo then puts back all three; a reference left behind would name a
    // layer that no longer exists.
    QVERIFY(doc.setLayer(doc.layerId("old"), renamed));
    QCOMPARE(doc.entity(id)->props->layer, QStringLiteral("新图层"));
    QCOMPARE(doc.currentLayer(), QStringLiteral("新图层"));
    QVERIFY(doc.undo());
    QCOMPARE(doc.entity(id)->props->layer, QStringLiteral("old"));
    QCOMPARE(doc.currentLayer(), QStringLiteral("old"));
    QVERIFY(doc.layerByName("old"));
    QVERIFY(!doc.layerByName("新图层"));
    // Undo has to restore the lookups by name as well as the records themselves.
    QVERIFY(doc.checkIntegrity());
}

// The number picks a case of the switch in refusedEntityWrites, so a new row needs a new case with
// the same number.
void TestDocument::refusedEntityWrites_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("missing layer") << 0;
    QTest::newRow("invalid colour index") << 1;
    QTest::newRow("odd lineweight") << 2;
    QTest::newRow("unknown linetype") << 3;
    QTest::newRow("zero radius") << 4;
    QTest::newRow("NaN coordinate") << 5;
    QTest::newRow("missing block") << 6;
    QTest::newRow("missing text style") << 7;
}

void TestDocument::refusedEntityWrites() {
    QFETCH(int, which);
    Document doc;
    ObjectId id;
    QVERIFY(doc.addEntity(doc.modelSpace(), circle({1, 1}, 2), &id));
    const quint64 revision = doc.revision();
    // Starts from a valid circle and spoils one thing per case, so a refusal can only come from
    // that one thing.
    Entity value = *doc.entity(id);
    switch (which) {
    case 0: value.props.edit().layer = "nowhere"; break;
    case 1: value.props.edit().color = CadColor::fromIndex(300); break;
    case 2: value.props.edit().lineweight = 33; break;
    case 3: value.props.edit().linetype = "WAVY"; break;
    case 4: value.geom = CircleGeom{{0, 0}, 0}; break;
    // NaN compares false with every number, so a check that merely rejects values below or above a
    // limit would let it through.
    case 5: value.geom = CircleGeom{{qQNaN(), 0}, 1}; break;
    case 6: { InsertGeom g; g.block = "none"; value.geom = g; break; }
    case 7: { TextGeom t; t.text = "x"; t.setStyle("none"); value.geom = t; break; }
    }
    // The same bad value is tried as an edit and as an addition, since both ways into the drawing
    // must apply the same checks. Afterwards the old radius, the revision and the count of one
    // show that neither left a trace.
    QVERIFY(!doc.setEntity(id, value));
    QVERIFY(!doc.addEntity(doc.modelSpace(), value));
    QCOMPARE(doc.entity(id)->as<CircleGeom>()->radius, 2.0);
    QCOMPARE(doc.revision(), revision);
    QCOMPARE(doc.entityCount(doc.modelSpace()), 1);
}

void TestDocument::lockedLayerProtectsItsEntities() {
    Document doc;
    Layer locked = namedLayer("locked");
    QVERIFY(doc.addLayer(locked));
    ObjectId id;
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {1, 0}, "locked"), &id));
    // The lock goes on once the line is in place. It guards the entities on the layer, not the
    // layer's own record.
    locked.locked = true;
    QVERIFY(doc.setLayer(doc.layerId("locked"), locked));
    // An entity is edited as a copy and takes effect only through setEntity, so the refused move
    // leaves the stored end point at (1, 0).
    Entity moved = *doc.entity(id);
    moved.as<LineGeom>()->end = {5, 5};
    QVERIFY(!doc.setEntity(id, moved));
    QVERIFY(!doc.eraseEntity(id));
    QCOMPARE(doc.entity(id)->as<LineGeom>()->end, QPointF(1, 0));
}

void TestDocument::undoRedoRestoresValues() {
    Document doc;
    ObjectId id;
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {1, 0}), &id));
    Entity changed = *doc.entity(id);
    changed.props.edit().color = CadColor::fromRgb(12, 200, 7);
    changed.as<LineGeom>()->end = {3, 4};
    // Colour and geometry change in one call and therefore form one undo step.
    QVERIFY(doc.setEntity(id, changed));
    QVERIFY(doc.eraseEntity(id));
    QVERIFY(!doc.entity(id));
    QCOMPARE(doc.entityCount(doc.modelSpace()), 0);

    // The three steps come back newest first, and the entity keeps its id throughout, even after
    // it was erased.
    QVERIFY(doc.undo()); // erase
    QCOMPARE(doc.entity(id)->props->color, CadColor::fromRgb(12, 200, 7));
    QVERIFY(doc.undo()); // change
    QCOMPARE(doc.entity(id)->as<LineGeom>()->end, QPointF(1, 0));
    QVERIFY(doc.entity(id)->props->color.isByLayer());
    QVERIFY(doc.undo()); // add
    QVERIFY(!doc.entity(id));
    // The history is used up, which undo reports by failing instead of doing nothing silently.
    QVERIFY(!doc.undo());

    // Redo runs forward again: the first call adds the line, the second applies the change, the
    // third erases it.
    QVERIFY(doc.redo());
    QVERIFY(doc.redo());
    QCOMPARE(doc.entity(id)->as<LineGeom>()->end, QPointF(3, 4));
    QVERIFY(doc.redo());
    QVERIFY(!doc.entity(id));
    QVERIFY(!doc.redo());
    QVERIFY(doc.checkIntegrity());
    QVERIFY(doc.isModified());
}

// A table record of each kind added, then changed or removed where the kind allows it: each undo puts
// back the value the step replaced, with its name, and each redo the value it made.
using TableAdd = std::function<Status(Document &, ObjectId *)>;
using TableChange = std::function<Status(Document &, ObjectId)>;
// Lets the function types travel through QtTest's data columns and QFETCH.
Q_DECLARE_METATYPE(TableAdd)
Q_DECLARE_METATYPE(TableChange)

namespace {

// A table record's name and the field the changes below touch; empty when the id holds nothing live.
QString tableValue(const Document &doc, ObjectId id) {
    // An id belongs to one kind of record, so at most one of these lookups answers and their order
    // does not matter.
    if (const Layer *l = doc.layer(id))
        return l->name + QLatin1Char(' ') + QString::number(l->color.index());
    if (const TextStyle *t = doc.textStyle(id))
        return t->name + QLatin1Char(' ') + t->font;
    if (const DimStyle *d = doc.dimStyle(id))
        return d->name + QLatin1Char(' ') + QString::number(d->arrowSize);
    if (const Block *b = doc.block(id))
        return b->name + QLatin1Char(' ') + b->description;
    if (const Layout *l = doc.layout(id))
        return l->name;
    if (const Linetype *l = doc.linetype(id))
        return l->name;
    return QString();
}

} // namespace

void TestDocument::undoRedoOfEveryTableKind_data() {
    QTest::addColumn<TableAdd>("add");
    QTest::addColumn<TableChange>("change"); // null when the kind is only added
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("changed");
    // Works for any record type with a name. The row functions below capture this helper by value
    // because they run after this function has returned; a reference to it would dangle.
    auto withName = [](auto value, const char *name) {
        value.name = QString::fromLatin1(name);
        return value;
    };
    QTest::newRow("layer")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addLayer(withName(Layer(), "walls"), id); })
        << TableChange([](Document &d, ObjectId id) {
               Layer l = *d.layer(id);
               l.color = CadColor::fromIndex(3);
               return d.setLayer(id, l);
           })
        << "walls 7" << "walls 3";
    QTest::newRow("layer removed")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addLayer(withName(Layer(), "walls"), id); })
        << TableChange([](Document &d, ObjectId id) { return d.removeLayer(id); }) << "walls 7" << "";
    // With no change to make, the added and changed columns hold the same text and the test
    // expects a single step.
    QTest::newRow("linetype")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addLinetype(withName(Linetype(), "DOTS"), id); })
        << TableChange() << "DOTS" << "DOTS";
    QTest::newRow("text style")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addTextStyle(withName(TextStyle(), "Notes"), id); })
        << TableChange([](Document &d, ObjectId id) {
               TextStyle t = *d.textStyle(id);
               t.font = QStringLiteral("simplex");
               return d.setTextStyle(id, t);
           })
        << "Notes txt" << "Notes simplex";
    QTest::newRow("dimension style")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addDimStyle(withName(DimStyle(), "GB"), id); })
        << TableChange([](Document &d, ObjectId id) {
               DimStyle s = *d.dimStyle(id);
               s.arrowSize = 4;
               return d.setDimStyle(id, s);
           })
        << "GB 2.5" << "GB 4";
    QTest::newRow("block")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addBlock(withName(Block(), "door"), id); })
        << TableChange([](Document &d, ObjectId id) {
               // The record is copied, altered and written back whole; the separator in tableValue
               // stays even without a description, hence "door " with a trailing blank in the
               // first text.
               Block b = *d.block(id);
               b.description = QStringLiteral("swing");
               return d.setBlock(id, b);
           })
        << "door " << "door swing";
    QTest::newRow("layout")
        << TableAdd([=](Document &d, ObjectId *id) { return d.addLayout(withName(Layout(), "Sheet"), id); })
        << TableChange() << "Sheet" << "Sheet";
}

void TestDocument::undoRedoOfEveryTableKind() {
    QFETCH(TableAdd, add);
    QFETCH(TableChange, change);
    QFETCH(QString, added);
    QFETCH(QString, changed);
    Document doc;
    ObjectId id = kNoObject;
    QVERIFY(add(doc, &id));
    // Kind and name are noted while the record is live, because a row may go on to remove it.
    const ObjectKind kind = doc.kindOf(id);
    const QString name = doc.nameOf(id);
    QCOMPARE(tableValue(doc, id), added);
    // Each successful call is one undo step: a row with a change has two to go back and forward
    // over, the others one.
    const int steps = change ? 2 : 1;
    if (change)
        QVERIFY(change(doc, id));
    QCOMPARE(tableValue(doc, id), changed);
    // The second round shows that redo rebuilds the history it consumed, so the same steps can be
    // undone again.
    for (int round = 0; round < 2; ++round) {
        if (change) {
            QVERIFY(doc.undo());
            // For the removed layer this undo brings the record back under its old id.
            QCOMPARE(tableValue(doc, id), added);
            QCOMPARE(doc.nameOf(id), name);
        }
        QVERIFY(doc.undo());
        QCOMPARE(tableValue(doc, id), QString());
        QCOMPARE(doc.kindOf(id), ObjectKind::None);
        QVERIFY(!doc.canUndo());
        for (int step = 0; step < steps; ++step)
            QVERIFY(doc.redo());
        QCOMPARE(tableValue(doc, id), changed);
        // After a redone removal the id must again report no kind, not the one it used to have.
        QCOMPARE(doc.kindOf(id), changed.isEmpty() ? ObjectKind::None : kind);
        QVERIFY(doc.checkIntegrity()); // the name indexes follow
    }
}

void TestDocument::groupUndoesAsOneStep() {
    Document doc;
    doc.beginGroup("draw");
    // Only the outermost endGroup closes the step. The inner one must not, or the line and the
    // variable that follow would become steps of their own.
    doc.beginGroup(); // nested groups join the outer one
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {1, 0})));
    doc.endGroup();
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {0, 1})));
    QVERIFY(doc.setVariable("LTSCALE", 2.5));
    QVERIFY(!doc.canUndo()); // not while the group is open
    doc.endGroup();
    // The step takes the outer group's name; the nested group was opened without one.
    QCOMPARE(doc.undoName(), QStringLiteral("draw"));
    QVERIFY(doc.undo());
    QCOMPARE(doc.entityCount(doc.modelSpace()), 0);
    // Variables take part in undo like entities do, so the single undo also returns the scale from
    // 2.5 to its initial 1.
    QCOMPARE(doc.variable("LTSCALE").toDouble(), 1.0);
    QVERIFY(!doc.canUndo());
    QVERIFY(doc.redo());
    QCOMPARE(doc.entityCount(doc.modelSpace()), 2);
    // A leading $ and the case of a variable's name make no difference.
    QCOMPARE(doc.variable("$ltscale").toDouble(), 2.5);
}

void TestDocument::observersSeeEveryChange() {
    Document doc;
    QVector<QPair<ObjectId, bool>> seen;
    // The callback writes to a local list by reference, so it must not be called once that list is
    // gone. It is removed before the test ends.
    const int handle = doc.addObserver([&](const ObjectChange &c) {
        // Changes to other kinds of objects are left out, so the expected list below holds just
        // the line's own.
        if (c.kind == ObjectKind::Entity)
            seen.append({c.id, c.erased});
    });
    ObjectId id;
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {1, 0}), &id));
    QVERIFY(doc.eraseEntity(id));
    QVERIFY(doc.undo());
    QVERIFY(doc.undo());
    doc.removeObserver(handle);
    QVERIFY(doc.redo());
    // In order: added, erased, back through the first undo, gone through the second. The redo came
    // after the observer was removed and is not in the list.
    const QVector<QPair<ObjectId, bool>> expected = {{id, false}, {id, true}, {id, false}, {id, true}};
    QCOMPARE(seen, expected);
}

void TestDocument::standardLinetypeIsAddedOnUse() {
    Document doc;
    QVERIFY(!doc.linetypeId("HIDDEN"));
    ObjectId id;
    Entity e = line({0, 0}, {1, 0});
    e.props.edit().linetype = "hidden";
    QVERIFY(doc.addEntity(doc.modelSpace(), e, &id));
    // Given as "hidden", stored in the table's spelling.
    QCOMPARE(doc.entity(id)->props->linetype, QStringLiteral("HIDDEN"));
    QVERIFY(doc.linetypeId("HIDDEN"));
    // One undo takes away both the entity and the linetype it brought in; otherwise an unused
    // linetype would stay behind.
    QVERIFY(doc.undo()); // the linetype came with the entity
    QVERIFY(!doc.linetypeId("HIDDEN"));
}

void TestDocument::extentsAndQueries() {
    Document doc;
    ObjectId a, b, c;
    QVERIFY(doc.addEntity(doc.modelSpace(), line({0, 0}, {10, 0}), &a));
    QVERIFY(doc.addEntity(doc.modelSpace(), circle({20, 20}, 5), &b));
    // A quarter arc from 0 to 90 degrees. Its box is 0 to 2 both ways, not the -2 to 2 of the full
    // circle.
    ArcGeom arc{{0, 0}, 2, 0, 90};
    Entity arcEntity;
    arcEntity.geom = arc;
    QVERIFY(doc.addEntity(doc.modelSpace(), arcEntity, &c));
    // The line reaches from 0 to 10 and the circle from 15 to 25, so the union is 0 to 25 both
    // ways.
    const Extents all = doc.extents(doc.modelSpace());
    QCOMPARE(all.minX, 0.0);
    QCOMPARE(all.minY, 0.0);
    QCOMPARE(all.maxX, 25.0);
    QCOMPARE(all.maxY, 25.0);
    const Extents arcBox = doc.entityExtents(c);
    // Compared with a tolerance, because a cosine of 90 degrees computed in floating point need
    // not be exactly zero.
    QVERIFY(qAbs(arcBox.maxX - 2) < 1e-9 && qAbs(arcBox.maxY - 2) < 1e-9 && qAbs(arcBox.minX) < 1e-9);

    // The point lies 0.05 off the line, within the reach of 0.1.
    QCOMPARE(doc.entitiesNear(doc.modelSpace(), {5, 0.05}, 0.1), QVector<ObjectId>{a});
    // A pick measures to the outline, which is 5 away from here.
    QCOMPARE(doc.entitiesNear(doc.modelSpace(), {20, 20}, 0.1), QVector<ObjectId>{}); // centre of a circle
    QCOMPARE(doc.entitiesNear(doc.modelSpace(), {25, 20}, 0.1), QVector<ObjectId>{b});
    // The window runs from -1 to 11 across and from -1 to 3 up, so line and arc fit entirely.
    QCOMPARE(doc.entitiesInside(doc.modelSpace(), QRectF(-1, -1, 12, 4)), (QVector<ObjectId>{a, c}));
    // Now it ends at x = 4 while the line goes on to 10: the line is no longer inside, but the
    // next query still finds it as crossing.
    QCOMPARE(doc.entitiesInside(doc.modelSpace(), QRectF(-1, -1, 5, 4)), QVector<ObjectId>{c});
    QCOMPARE(doc.entitiesCrossing(doc.modelSpace(), QRectF(-1, -1, 5, 4)), (QVector<ObjectId>{a, c}));
    // The window inside the circle touches nothing of it.
    QCOMPARE(doc.entitiesCrossing(doc.modelSpace(), QRectF(19, 19, 2, 2)), QVector<ObjectId>{});

    // Queries follow changes.
    QVERIFY(doc.eraseEntity(a));
    QCOMPARE(doc.entitiesNear(doc.modelSpace(), {5, 0}, 0.1), QVector<ObjectId>{});
    // A block and its content changed after the boxes were known: every box is known again.
    ObjectId block;
    QVERIFY(doc.addBlock(Block{"door", {0, 0}, 0, {}, {}}, &block));
    QVERIFY(doc.addEntity(block, line({0, 0}, {1, 0})));
    QCOMPARE(doc.entitiesNear(doc.modelSpace(), {25, 20}, 0.1), QVector<ObjectId>{b});
    QVERIFY(doc.entityExtents(b).valid);
    Layer zero = *doc.layerByName("0");
    QVERIFY(doc.addLayer(namedLayer("cold")));
    // The current layer cannot be frozen, so another has to become current before layer 0 is.
    QVERIFY(doc.setCurrentLayer("cold"));
    zero.frozen = true;
    QVERIFY(doc.setLayer(doc.layerId("0"), zero));
    QVERIFY(!doc.extents(doc.modelSpace()).valid); // everything left is on a frozen layer
}

// What the spatial queries must answer, worked out entity by entity.
struct BruteQueries {
    // Keeps a reference to the document, not a copy, so that each call works from its present
    // state.
    const Document &doc;
    ObjectId owner;
    QVector<ObjectId> toPaint(const Extents &window) const {
        QVector<ObjectId> out;
        // The answers come in the order in which the document walks its entities. They are
        // compared as lists, so the fast queries have to match that order as well as the set of
        // ids.
        doc.forEachEntity(owner, [&](ObjectId id, const Entity &e) {
            const Layer *layer = doc.layerByName(e.props->layer);
            if ((!layer || !layer->frozen) && doc.entityExtents(id).intersects(window))
                out.append(id);
        });
        return out;
    }
    QVector<ObjectId> inside(const QRectF &rect) const {
        QVector<ObjectId> out;
        // An entity whose box fits in the window also meets it, so filtering the painted ones
        // loses nothing and leaves out frozen layers as well.
        for (ObjectId id : toPaint(Extents::fromRect(rect)))
            if (Extents::fromRect(rect).contains(doc.entityExtents(id)))
                out.append(id);
        return out;
    }
};

void TestDocument::queriesFollowEveryKindOfChange() {
    // Picks and windows after edits, additions, erasures, undo and redo, frozen layers, draw order
    // changes and entities of another layout, each against the answer worked out one by one; then so
    // many edits at once that the grid is built again.
    Document doc;
    QVERIFY(doc.addLayer(namedLayer("cold")));
    ObjectId sheet = kNoObject;
    QVERIFY(doc.addLayout(Layout{QStringLiteral("Sheet"), 1}, &sheet));
    const ObjectId model = doc.modelSpace();
    // The fixed seed gives the same sequence of edits on each run, so a failure can be repeated.
    QRandomGenerator random(33);
    auto somewhere = [&] { return QPointF(random.bounded(1000.0), random.bounded(1000.0)); };
    auto shortLine = [&](const QString &layer = QStringLiteral("0")) {
        const QPointF a = somewhere();
        return line(a, a + QPointF(random.bounded(40.0), random.bounded(40.0)), layer);
    };
    QVector<ObjectId> ids;
    for (int i = 0; i < 300; ++i) {
        ObjectId id;
        // Every tenth entity goes to the sheet, 30 of the 300, and every seventh is a circle, so
        // the grid holds boxes of different sizes and each layout must answer for its own
        // entities.
        QVERIFY(doc.addEntity(i % 10 == 0 ? sheet : model, i % 7 == 0 ? circle(somewhere(), 30) : shortLine(),
                              &id));
        ids.append(id);
    }
    const BruteQueries brute{doc, model}, bruteSheet{doc, sheet}; // the sheet holds few of the ids
    auto check = [&](const char *step) {
        for (int w = 0; w < 4; ++w) {
            // Corners fall between -100 and 900, so some windows hang over the edge of the
            // populated square.
            const QPointF corner = somewhere() - QPointF(100, 100);
            const QRectF rect(corner, QSizeF(250, 250));
            QCOMPARE(doc.entitiesToPaint(model, Extents::fromRect(rect)), brute.toPaint(Extents::fromRect(rect)));
            QCOMPARE(doc.entitiesInside(model, rect), brute.inside(rect));
            QCOMPARE(doc.entitiesToPaint(sheet, Extents::fromRect(rect)),
                     bruteSheet.toPaint(Extents::fromRect(rect)));
        }
        // A pick on every tenth live entity finds it.
        int n = 0;
        doc.forEachEntity(model, [&](ObjectId id, const Entity &e) {
            const auto *l = e.as<LineGeom>();
            // Counts lines only, and picks the first, the eleventh and so on.
            if (!l || n++ % 10)
                return;
            const Layer *layer = doc.layerByName(e.props->layer);
            const bool shown = !layer->frozen;
            // Picks at the line's midpoint. Others may pass through the same spot, so the answer
            // need only contain this id. Comparing with "shown" tests both ways: a visible line
            // must be found and one on a frozen layer must not.
            if (doc.entitiesNear(model, (l->start + l->end) / 2, 0.01).contains(id) != shown)
                QFAIL(qPrintable(QStringLiteral("%1: the pick on %2 is wrong").arg(step).arg(id)));
        });
    };
    check("built");
    for (int step = 0; step < 400; ++step) {
        // The list keeps ids that were since erased or undone, and those on the sheet; the cases
        // below check for that before they use one.
        const ObjectId id = ids[int(random.bounded(ids.size()))];
        switch (random.bounded(8)) {
        case 0:
        case 1:
            if (doc.entity(id) && doc.ownerOf(id) == model)
                QVERIFY(doc.setEntity(id, shortLine()));
            break;
        case 2:
            if (doc.entity(id))
                QVERIFY(doc.eraseEntity(id));
            break;
        case 3: {
            ObjectId added;
            QVERIFY(doc.addEntity(random.bounded(4) ? model : sheet, shortLine(), &added));
            ids.append(added);
            break;
        }
        case 4:
            // The result is ignored, since there may be nothing left to undo; redo below likewise
            // finds nothing after a fresh edit.
            doc.undo();
            break;
        case 5:
            doc.redo();
            break;
        case 6:
            // Moves the line and may also switch its layer, so an entity can drop out of the
            // answers, or return to them, depending on whether "cold" is frozen at the time.
            if (doc.entity(id) && doc.ownerOf(id) == model)
                QVERIFY(doc.setEntity(id, shortLine(random.bounded(2) ? "cold" : "0")));
            break;
        case 7:
            // Tied to the step number to keep these rare: reversing the draw order can happen at
            // steps 7, 47, 87 and so on, toggling the frozen layer at 17, 57, 97, and then only
            // when this case is drawn.
            if (step % 40 == 7) {
                QVector<ObjectId> order = doc.entities(model);
                std::reverse(order.begin(), order.end());
                QVERIFY(doc.setDrawOrder(model, order));
            } else if (step % 40 == 17) {
                Layer cold = *doc.layerByName("cold");
                cold.frozen = !cold.frozen;
                QVERIFY(doc.setLayer(doc.layerId("cold"), cold));
            }
            break;
        }
        // Checking at every third step lets several edits pile up between queries, so that they
        // have to be taken in together.
        if (step % 3 == 0)
            check("edit");
    }
    check("edits done");
    // More edits between two queries than the grid takes as moved items.
    for (int round = 0; round < 3; ++round)
        doc.forEachEntity(model, [&](ObjectId id, const Entity &e) {
            if (e.as<LineGeom>())
                QVERIFY(doc.setEntity(id, shortLine()));
        });
    for (int i = 0; i < 5000; ++i)
        QVERIFY(doc.addEntity(model, shortLine()));
    // A caller that must stay quick is told to go without the grid rather than wait for its build,
    // which the next query does.
    QVERIFY(!doc.spatialIndexReady(model));
    check("many edits");
    QVERIFY(doc.spatialIndexReady(model));
}

void TestDocument::blockCannotInsertItself() {
    Document doc;
    ObjectId outer, inner;
    QVERIFY(doc.addBlock(Block{"outer", {0, 0}, 0, {}, {}}, &outer));
    QVERIFY(doc.addBlock(Block{"inner", {0, 0}, 0, {}, {}}, &inner));
    Entity insertInner;
    InsertGeom g;
    g.block = "inner";
    insertInner.geom = g;
    // Outer now refers to inner, which is what makes the reference the other way a loop.
    // References go by block name.
    QVERIFY(doc.addEntity(outer, insertInner));
    Entity insertOuter = insertInner;
    insertOuter.as<InsertGeom>()->block = "outer";
    QVERIFY(!doc.addEntity(inner, insertOuter)); // would loop outer -> inner -> outer
    // The shortest loop, a block that holds itself.
    QVERIFY(!doc.addEntity(outer, insertOuter));
    // No block refers to the model space here, so inserting outer into it closes no loop.
    QVERIFY(doc.addEntity(doc.modelSpace(), insertOuter));
    // The block outer exists already; its name in other case counts as the same.
    QVERIFY(!doc.addBlock(Block{"OUTER", {0, 0}, 0, {}, {}}));

    // A drawing file may hold such a cycle: kept when read, and its reference stays editable, but
    // nothing new may point into it the other way, nor may the kept one be turned to another block.
    ObjectId kept = kNoObject;
    // The caller has to ask for this leniency. The plain call with the same arguments was refused
    // above and is refused again below, even with the loop already in place.
    QVERIFY(doc.addEntity(inner, insertOuter, &kept, Document::BlockCycles::Keep));
    Entity recoloured = *doc.entity(kept);
    recoloured.props.edit().color = CadColor::fromIndex(3);
    // The edit keeps the block it refers to and so adds no new reference; refusing it would leave
    // the kept one impossible to recolour.
    QVERIFY(doc.setEntity(kept, recoloured));
    QVERIFY(!doc.addEntity(inner, insertOuter));
    Entity other = recoloured;
    // The kept reference lives in inner, so this would make inner hold itself.
    other.as<InsertGeom>()->block = "inner";
    QVERIFY(!doc.setEntity(kept, other));
    // The kept reference sits in inner, yet outer is reported as cyclic, since the loop outer ->
    // inner -> outer runs through both.
    QVERIFY(doc.blockSummary(outer).cyclic);
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
