// How entities are held: a file handle kept as a number only when that loses nothing of its spelling,
// large geometries out of line yet copied with their entity (undo puts the old value back), a vertex's
// rare widths and extended data aside yet its own through every edit, a text's rare fields (single- and
// multi-line) and an entity's common properties shared between those that agree on them yet each one's
// own; the drawing's slots, each holding any kind of object in turn.
#include "cornergeometry.h"
#include "curvepath.h"
#include "document.h"
#include "dxfreader.h"
#include "dxfwriter.h"
#include "entityoffset.h"
#include "entitytransform.h"
#include "hatchboundary.h"
#include "objectrecord.h"

#include <QtTest>

using namespace cad;

namespace {

// What a slot holds, in words: its kind, the value's name or geometry, its owner and erased mark.
QString slotText(const Record &r) {
    QString value;
    switch (r.kind()) {
    case ObjectKind::None:
        break;
    case ObjectKind::Layer:
        value = recordValue<Layer>(r)->name;
        break;
    case ObjectKind::Linetype:
        value = recordValue<Linetype>(r)->name;
        break;
    case ObjectKind::TextStyle:
        value = recordValue<TextStyle>(r)->name + QLatin1Char('/') + recordValue<TextStyle>(r)->font;
        break;
    case ObjectKind::Block:
        value = recordValue<Block>(r)->name;
        break;
    case ObjectKind::Layout:
        value = recordValue<Layout>(r)->name;
        break;
    case ObjectKind::DimStyle:
        value = recordValue<DimStyle>(r)->name;
        break;
    case ObjectKind::Entity: {
        const Entity &e = *recordValue<Entity>(r);
        value = entityTypeName(e);
        if (const auto *l = e.as<LineGeom>())
            value += QStringLiteral(" %1,%2").arg(l->end.x()).arg(l->end.y());
        else if (const auto *h = e.as<HatchGeom>())
            value += QStringLiteral(" %1").arg(h->loops[0].vertices.size());
        break;
    }
    }
    return QStringLiteral("%1 %2 of %3%4")
        .arg(int(r.kind()))
        .arg(value)
        .arg(r.owner)
        .arg(r.erased ? QStringLiteral(" erased") : QString());
}

// A slot of every kind, entities with their geometry in place and out of line.
std::vector<Record> slotsOfEveryKind() {
    std::vector<Record> held;
    held.emplace_back();
    Layer layer;
    layer.name = QStringLiteral("walls");
    held.emplace_back(layer);
    Linetype dashed;
    dashed.name = QStringLiteral("DASHED");
    dashed.dashes = {1, -1};
    held.emplace_back(dashed);
    TextStyle style;
    style.name = QStringLiteral("Notes");
    style.font = QStringLiteral("simplex");
    held.emplace_back(style);
    Block block;
    block.name = QStringLiteral("door");
    held.emplace_back(block);
    held.emplace_back(Layout{QStringLiteral("Sheet"), 1});
    Entity line;
    line.geom = LineGeom{{0, 0}, {3, 4}};
    held.emplace_back(line, 7);
    Entity hatch;
    HatchGeom h;
    h.loops.append(HatchLoop());
    h.loops[0].vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
    hatch.geom = h;
    held.emplace_back(std::move(hatch), 9);
    held.back().erased = true;
    DimStyle dim;
    dim.name = QStringLiteral("GB");
    held.emplace_back(dim);
    return held;
}

// One change of one common property.
struct PropChange {
    const char *name;
    void (*apply)(EntityProps &);
};
const PropChange kPropChanges[] = {
    {"layer", [](EntityProps &p) { p.layer = QStringLiteral("L2"); }},
    {"colour", [](EntityProps &p) { p.color = CadColor::fromRgb(qRgb(10, 20, 30)); }},
    {"linetype", [](EntityProps &p) { p.linetype = QStringLiteral("ByBlock"); }},
    {"lineweight", [](EntityProps &p) { p.lineweight = 50; }},
    {"invisible", [](EntityProps &p) { p.invisible = true; }},
    {"linetype scale", [](EntityProps &p) { p.linetypeScale = 0.5; }},
};

} // namespace

class TestEntityStorage : public QObject {
    Q_OBJECT
  private slots:
    void handlesKeepTheirSpelling_data() {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<bool>("withXData");
        for (bool xdata : {false, true}) {
            const char *with = xdata ? " with extended data" : "";
            for (const char *h : {"2A", "1", "FFFFFFFFFFFFFFFF", "002A", "0", "10000000000000000", "2G", "2a", ""})
                QTest::newRow(qPrintable(QStringLiteral("\"%1\"%2").arg(QLatin1String(h), QLatin1String(with))))
                    << QString::fromLatin1(h) << xdata;
        }
    }
    void handlesKeepTheirSpelling() {
        QFETCH(QString, handle);
        QFETCH(bool, withXData);
        EntityKeep keep;
        keep.handle = handle.toStdString();
        if (withXData)
            keep.xdata = {{1001, "APP"}, {1000, "value"}};
        const EntityKeepRef ref(keep);
        QCOMPARE(bool(ref), !handle.isEmpty() || withXData);
        QCOMPARE(ref.hasHandle(), !handle.isEmpty());
        QCOMPARE(QString::fromStdString(ref.handle()), handle);
        QCOMPARE(QString::fromStdString(ref.value().handle), handle);
        QCOMPARE(int(ref.xdata().size()), withXData ? 2 : 0);
        const EntityKeepRef copy = ref;
        QCOMPARE(QString::fromStdString(copy.handle()), handle);
        QCOMPARE(int(copy.value().xdata.size()), withXData ? 2 : 0);
    }

    void plainHandlesAreNumbers() {
        QCOMPARE(EntityKeepRef::plainHandle("2A"), std::uint64_t(0x2A));
        QCOMPARE(EntityKeepRef::plainHandle("FFFFFFFFFFFFFFFF"), ~std::uint64_t(0));
        for (const char *other : {"", "0", "02A", "2a", "2G", "10000000000000000", " 2A"})
            QCOMPARE(EntityKeepRef::plainHandle(other), std::uint64_t(0));
    }

    // Every kind, in place or boxed: a copy changed leaves the original as it was, and an undone change
    // puts the old value back.
    void copiesOfEveryKindAreIndependent() {
        Document doc;
        TextGeom text;
        text.text = QStringLiteral("卧室");
        HatchGeom hatch;
        hatch.loops.append(HatchLoop());
        hatch.loops[0].flags = 3; // external, polyline
        hatch.loops[0].vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}};
        PolylineGeom pl;
        pl.vertices = {{{0, 0}}, {{4, 0}}};
        const QVector<EntityGeom> geoms = {LineGeom{{0, 0}, {1, 1}}, text, hatch, pl};
        for (const EntityGeom &geom : geoms) {
            Entity e;
            e.geom = geom;
            ObjectId id = kNoObject;
            QVERIFY(doc.addEntity(doc.modelSpace(), e, &id));
            Entity changed = *doc.entity(id);
            if (auto *t = changed.as<TextGeom>())
                t->text = QStringLiteral("客厅");
            else if (auto *h = changed.as<HatchGeom>())
                h->loops[0].vertices[0].point = QPointF(-1, -1);
            else if (auto *p = changed.as<PolylineGeom>())
                p->vertices[0].point = QPointF(-1, -1);
            else
                changed.as<LineGeom>()->start = QPointF(-1, -1);
            QCOMPARE(doc.entity(id)->type(), e.type());
            QVERIFY(doc.setEntity(id, changed));
            QVERIFY(doc.undo());
            const Entity *back = doc.entity(id);
            if (const auto *t = back->as<TextGeom>())
                QCOMPARE(t->text, QStringLiteral("卧室"));
            else if (const auto *h = back->as<HatchGeom>())
                QCOMPARE(h->loops[0].vertices[0].point, QPointF(0, 0));
            else if (const auto *p = back->as<PolylineGeom>())
                QCOMPARE(p->vertices[0].point, QPointF(0, 0));
            else
                QCOMPARE(back->as<LineGeom>()->start, QPointF(0, 0));
            QVERIFY(doc.redo());
            QVERIFY(doc.entity(id)->as<TextGeom>() ? doc.entity(id)->as<TextGeom>()->text == QStringLiteral("客厅")
                                                  : true);
        }
    }

    // A slot copied, moved and assigned over a slot of every kind (an entity's by a table record's and
    // back) holds what it was given, with its owner and erased mark; the copied or assigned slot keeps
    // its own value, and one moved from holds nothing. The sanitizer build sees what is freed twice or
    // left behind.
    void slotsHoldEveryKindInTurn() {
        const std::vector<Record> originals = slotsOfEveryKind();
        QSet<int> kinds;
        for (const Record &r : originals)
            kinds.insert(int(r.kind()));
        QCOMPARE(kinds.size(), int(ObjectKind::DimStyle) + 1); // None and every kind
        QVERIFY(recordValue<Entity>(originals[6]) && !recordValue<Layer>(originals[6]));
        QVERIFY(!recordValue<Entity>(originals[1]) && !recordValue<DimStyle>(originals[0]));
        for (const Record &from : originals) {
            const QString want = slotText(from);
            const Record copy(from);
            QCOMPARE(slotText(copy), want);
            if (from.kind() == ObjectKind::Block)
                QVERIFY(recordValue<Block>(copy) != recordValue<Block>(from)); // a copy of its own
            Record movedFrom(from);
            const Record moved(std::move(movedFrom));
            QCOMPARE(slotText(moved), want);
            QCOMPARE(movedFrom.kind(), ObjectKind::None);
            for (const Record &over : originals) {
                const QString context = slotText(over) + QStringLiteral(" <- ") + want;
                Record assigned(over);
                assigned = from;
                QVERIFY2(slotText(assigned) == want, qPrintable(context));
                Record source(from);
                Record moveAssigned(over);
                moveAssigned = std::move(source);
                QVERIFY2(slotText(moveAssigned) == want, qPrintable(context));
                QVERIFY2(source.kind() == ObjectKind::None, qPrintable(context));
                // And back: the slot takes the other kind again.
                moveAssigned = over;
                QVERIFY2(slotText(moveAssigned) == slotText(over), qPrintable(context));
                assigned = Record(over);
                QVERIFY2(slotText(assigned) == slotText(over), qPrintable(context));
            }
            Record self(from);
            self = *&self;
            QCOMPARE(slotText(self), want);
            self = std::move(*&self);
            QCOMPARE(slotText(self), want);
            QCOMPARE(slotText(from), want);
        }
    }

    // The rare fields of texts read from a file (alignments, align point, width factor, slant, mirroring,
    // style) are shared between texts that agree on them, yet each text's own: values a file gives come
    // back as given (alignment numbers out of the usual range too), a changed text leaves the texts it
    // shared them with as they were, and an align point the file did not give follows the position.
    void textLooksAreEachTextsOwn() {
        const QByteArray dxf = "  0\nSECTION\n  2\nENTITIES\n"
                               "  0\nTEXT\n  8\n0\n 10\n1\n 20\n2\n 40\n2.5\n  1\nA\n  7\nNOTES\n"
                               "  0\nTEXT\n  8\n0\n 10\n5\n 20\n2\n 40\n2.5\n  1\nB\n  7\nNOTES\n"
                               "  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  1\nC\n 72\n1\n 11\n7\n 21\n8\n"
                               "  0\nTEXT\n  8\n0\n 10\n3\n 20\n4\n 40\n1\n  1\nD\n 41\n0.75\n 51\n12.5\n"
                               " 71\n6\n 72\n7\n 11\n3\n 21\n4\n 73\n9\n"
                               "  0\nENDSEC\n  0\nEOF\n";
        const ReadResult read = readDxfData(dxf, QStringLiteral("texts.dxf"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const QVector<ObjectId> ids = doc.entities(doc.modelSpace());
        QCOMPARE(ids.size(), 4);
        auto textOf = [&](int i) { return *doc.entity(ids[i])->as<TextGeom>(); };
        QCOMPARE(textOf(0).style(), QStringLiteral("NOTES"));
        QCOMPARE(textOf(0).alignPoint(), QPointF(1, 2));
        QCOMPARE(textOf(2).alignPoint(), QPointF(7, 8));
        QCOMPARE(textOf(2).hAlign(), 1);
        const TextGeom odd = textOf(3);
        QCOMPARE(odd.alignPoint(), odd.position);
        QCOMPARE(odd.widthFactor(), 0.75);
        QCOMPARE(odd.oblique(), 12.5);
        QCOMPARE(odd.generation(), 6);
        QCOMPARE(odd.hAlign(), 7);
        QCOMPARE(odd.vAlign(), 9);

        // Saved and read again, every field comes back, and a second save is the first.
        const QByteArray saved = dxfContent(doc);
        const ReadResult again = readDxfData(saved, QStringLiteral("again.dxf"));
        QVERIFY2(again.ok(), qPrintable(again.error));
        const QVector<ObjectId> againIds = again.document->entities(again.document->modelSpace());
        QCOMPARE(againIds.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const TextGeom a = textOf(i), b = *again.document->entity(againIds[i])->as<TextGeom>();
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.position, a.position);
            QCOMPARE(b.alignPoint(), a.alignPoint());
            QCOMPARE(b.style(), a.style());
            QCOMPARE(b.widthFactor(), a.widthFactor());
            QCOMPARE(b.oblique(), a.oblique());
            QCOMPARE(b.generation(), a.generation());
            QCOMPARE(b.hAlign(), a.hAlign());
            QCOMPARE(b.vAlign(), a.vAlign());
        }
        QCOMPARE(dxfContent(*again.document), saved);

        // One text changed: the text it shared its fields with keeps them; undo puts them back.
        Entity changed = *doc.entity(ids[0]);
        TextGeom &first = *changed.as<TextGeom>();
        first.setWidthFactor(2);
        first.setStyle(QStringLiteral("Standard"));
        first.setAlignment(2, 1);
        QVERIFY(doc.setEntity(ids[0], changed));
        QCOMPARE(textOf(0).widthFactor(), 2.0);
        QCOMPARE(textOf(0).hAlign(), 2);
        QCOMPARE(textOf(1).widthFactor(), 1.0);
        QCOMPARE(textOf(1).style(), QStringLiteral("NOTES"));
        QCOMPARE(textOf(1).hAlign(), 0);
        QVERIFY(doc.undo());
        QCOMPARE(textOf(0).widthFactor(), 1.0);
        QCOMPARE(textOf(0).style(), QStringLiteral("NOTES"));
        QCOMPARE(textOf(0).hAlign(), 0);

        // Moved and mirrored: an align point the file did not give stays the position, a given one moves
        // with the text, and an aligned text read the other way swaps its two points.
        const Transform2D move = Transform2D::fromQTransform(QTransform::fromTranslate(10, 20));
        QCOMPARE(transformed(*doc.entity(ids[0]), move).as<TextGeom>()->alignPoint(), QPointF(11, 22));
        QCOMPARE(transformed(*doc.entity(ids[2]), move).as<TextGeom>()->alignPoint(), QPointF(17, 28));
        QCOMPARE(transformed(*doc.entity(ids[2]), move).as<TextGeom>()->position, QPointF(10, 20));
        TextGeom aligned;
        aligned.position = QPointF(0, 0);
        aligned.setAlignPoint(QPointF(10, 0));
        aligned.setAlignment(3, 0);
        Entity e;
        e.geom = aligned;
        const Entity mirrored = transformed(e, Transform2D::fromQTransform(QTransform::fromScale(-1, 1)));
        QCOMPARE(mirrored.as<TextGeom>()->position, QPointF(-10, 0));
        QCOMPARE(mirrored.as<TextGeom>()->alignPoint(), QPointF(0, 0));
    }

    // A multi-line text's rotation, direction, attachment, drawing direction, line spacing, style,
    // mirroring and columns are shared between texts that agree on them, yet each text's own.
    void mtextLooksAreEachTextsOwn() {
        const QByteArray dxf =
            "  0\nSECTION\n  2\nENTITIES\n"
            // two texts alike but for position and characters
            "  0\nMTEXT\n  8\n0\n 10\n1\n 20\n2\n 40\n2.5\n 41\n10\n 71\n5\n 72\n1\n  1\nA\\Pa\n  7\nNOTES\n 44\n1.5\n"
            "  0\nMTEXT\n  8\n0\n 10\n5\n 20\n2\n 40\n2.5\n 41\n10\n 71\n5\n 72\n1\n  1\nB\n  7\nNOTES\n 44\n1.5\n"
            // a direction of no unit length, written back as given; drawing direction by style
            "  0\nMTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n 71\n9\n 72\n5\n  1\nC\n 44\n0.25\n 11\n0.1\n 21\n0.2\n"
            // seen from below: mirrored, its rotation in its own plane
            "  0\nMTEXT\n  8\n0\n 10\n3\n 20\n4\n 40\n1\n 71\n3\n  1\nD\n 50\n30\n210\n0\n220\n0\n230\n-1\n"
            "  0\nENDSEC\n  0\nEOF\n";
        // Static columns 20 wide, 2 apart, 30 high.
        const QByteArray columnsDxf =
            "  0\nSECTION\n  2\nENTITIES\n"
            "  0\nMTEXT\n  8\n0\n 10\n0\n 20\n700\n 40\n2.5\n 41\n20\n 46\n30\n 71\n1\n  1\nx\\Ny\n"
            "101\nEmbedded Object\n 70\n1\n 10\n1\n 20\n0\n 11\n0\n 21\n700\n 40\n20\n 41\n30\n 42\n64\n 43\n30\n"
            " 71\n1\n 72\n3\n 44\n20\n 45\n2\n 73\n0\n 74\n0\n"
            "  0\nENDSEC\n  0\nEOF\n";
        const ReadResult read = readDxfData(dxf, QStringLiteral("mtexts.dxf"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const QVector<ObjectId> ids = doc.entities(doc.modelSpace());
        QCOMPARE(ids.size(), 4);
        auto textOf = [&](const Document &d, ObjectId id) {
            return describe(*d.entity(id)->as<MTextGeom>());
        };
        const QStringList expected = {
            "'A\\Pa' 1,2 h2.5 w10 rot0 dir0,0 att5 dd1 ls1.5 NOTES cols0/0/0/0",
            "'B' 5,2 h2.5 w10 rot0 dir0,0 att5 dd1 ls1.5 NOTES cols0/0/0/0",
            "'C' 0,0 h1 w0 rot63.4349 dir0.1,0.2 att9 dd5 ls0.25 Standard cols0/0/0/0",
            "'D' 3,4 h1 w0 rot150 dir0,0 att3 dd1 ls1 Standard mirrored cols0/0/0/0",
            "'x\\Ny' 0,700 h2.5 w20 rot0 dir0,0 att1 dd1 ls1 Standard cols1/20/2/30",
        };
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(textOf(doc, ids[i]), expected[i]);
        const ReadResult columnsRead = readDxfData(columnsDxf, QStringLiteral("columns.dxf"));
        QVERIFY2(columnsRead.ok(), qPrintable(columnsRead.error));
        Document &columnsDoc = *columnsRead.document;
        const ObjectId columnsId = columnsDoc.entities(columnsDoc.modelSpace()).value(0);
        QCOMPARE(textOf(columnsDoc, columnsId), expected[4]);

        // Saved and read again, every field comes back, and a second save is the first.
        const QByteArray saved = dxfContent(doc);
        QVERIFY2(saved.contains("\n 11\n0.1\n 21\n0.2\n"), saved.constData());
        const ReadResult again = readDxfData(saved, QStringLiteral("again.dxf"));
        QVERIFY2(again.ok(), qPrintable(again.error));
        const QVector<ObjectId> againIds = again.document->entities(again.document->modelSpace());
        QCOMPARE(againIds.size(), 4);
        // A text given neither a direction nor an angle is written with the direction of its angle; one
        // given an angle keeps it.
        const QStringList withDirection = {
            QString(expected[0]).replace(QStringLiteral("dir0,0"), QStringLiteral("dir1,0")),
            QString(expected[1]).replace(QStringLiteral("dir0,0"), QStringLiteral("dir1,0")),
            expected[2],
            expected[3],
        };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(textOf(*again.document, againIds[i]), withDirection[i]);
        QCOMPARE(dxfContent(*again.document), saved);

        // One text changed: the text it shared its fields with keeps them; undo puts them back.
        Entity changed = *doc.entity(ids[0]);
        MTextGeom &first = *changed.as<MTextGeom>();
        first.setAttachment(2);
        first.setLineSpacing(3);
        first.setStyle(QStringLiteral("Standard"));
        first.setRotation(10);
        first.setMirrored(true);
        first.setDrawingDirection(3);
        first.setColumns({2, 5, 1, 9});
        QVERIFY(doc.setEntity(ids[0], changed));
        const QString changedText = "'A\\Pa' 1,2 h2.5 w10 rot10 dir0,0 att2 dd3 ls3 Standard mirrored cols2/5/1/9";
        QCOMPARE(textOf(doc, ids[0]), changedText);
        QCOMPARE(textOf(doc, ids[1]), expected[1]);
        QVERIFY(doc.undo());
        QCOMPARE(textOf(doc, ids[0]), expected[0]);
        QVERIFY(doc.redo());
        QVERIFY(doc.undo());
        QCOMPARE(textOf(doc, ids[1]), expected[1]);

        // Moved, the file's direction is still written as it was; turned, the new angle is written.
        const Transform2D move = Transform2D::fromQTransform(QTransform::fromTranslate(100, 0));
        const Entity moved = transformed(*doc.entity(ids[2]), move);
        QCOMPARE(moved.as<MTextGeom>()->position, QPointF(100, 0));
        QCOMPARE(moved.as<MTextGeom>()->rotation(), mtextRotation(QPointF(0.1, 0.2)));
        QVERIFY(doc.setEntity(ids[2], moved));
        QVERIFY(dxfContent(doc).contains("\n 11\n0.1\n 21\n0.2\n"));
        const Transform2D turn = Transform2D::fromQTransform(QTransform().rotate(90));
        QVERIFY(doc.setEntity(ids[2], transformed(moved, turn)));
        const QByteArray turned = dxfContent(doc);
        QVERIFY(!turned.contains("\n 11\n0.1\n 21\n0.2\n"));
        const ReadResult back = readDxfData(turned, QStringLiteral("turned.dxf"));
        QVERIFY2(back.ok(), qPrintable(back.error));
        const Document &turnedDoc = *back.document;
        const MTextGeom &turnedText =
            *turnedDoc.entity(turnedDoc.entities(turnedDoc.modelSpace())[2])->as<MTextGeom>();
        QVERIFY2(std::abs(turnedText.rotation() - 90 - mtextRotation(QPointF(0.1, 0.2))) < 1e-9,
                 qPrintable(describe(turnedText)));
        QVERIFY(doc.undo());
        QVERIFY(dxfContent(doc).contains("\n 11\n0.1\n 21\n0.2\n"));

        // Scaled, the columns scale with the text; the text in the drawing keeps its own.
        const Entity scaled =
            transformed(*columnsDoc.entity(columnsId), Transform2D::fromQTransform(QTransform::fromScale(2, 2)));
        QCOMPARE(describe(*scaled.as<MTextGeom>()),
                 QStringLiteral("'x\\Ny' 0,1400 h5 w40 rot0 dir0,0 att1 dd1 ls1 Standard cols1/40/4/60"));
        QVERIFY(columnsDoc.setEntity(columnsId, scaled));
        QVERIFY(columnsDoc.undo());
        QCOMPARE(textOf(columnsDoc, columnsId), expected[4]);
    }

    // The common properties are one value shared by the entities that agree on them (those read from a
    // file, and those a change of many at once gives), yet each entity's own: changing one property of
    // one entity leaves the entities it shared them with as they were, through undo and redo.
    void propsAreEachEntitysOwn_data() {
        QTest::addColumn<int>("change");
        for (int i = 0; i < int(std::size(kPropChanges)); ++i)
            QTest::newRow(kPropChanges[i].name) << i;
    }
    void propsAreEachEntitysOwn() {
        QFETCH(int, change);
        // Three lines that agree on every property (none at its default), one on another layer.
        QByteArray dxf = "  0\nSECTION\n  2\nENTITIES\n";
        for (const char *layer : {"L1", "L1", "L1", "L2"})
            dxf += QByteArray("  0\nLINE\n  8\n") + layer +
                   "\n  6\nCONTINUOUS\n 62\n3\n370\n25\n 48\n2.0\n 60\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
        dxf += "  0\nENDSEC\n  0\nEOF\n";
        const ReadResult read = readDxfData(dxf, QStringLiteral("props.dxf"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        Document &doc = *read.document;
        const QVector<ObjectId> ids = doc.entities(doc.modelSpace());
        QCOMPARE(ids.size(), 4);
        auto props = [&](int i) -> const SharedProps & { return doc.entity(ids[i])->props; };
        const EntityProps read0 = *props(0);
        QCOMPARE(read0.layer, QStringLiteral("L1"));
        QCOMPARE(read0.color, CadColor::fromIndex(3));
        QCOMPARE(read0.lineweight, 25);
        QCOMPARE(read0.linetypeScale, 2.0);
        QVERIFY(props(0).sameValueAs(props(1)) && props(1).sameValueAs(props(2)));
        QVERIFY(!props(0).sameValueAs(props(3)));
        QCOMPARE(props(3)->layer, QStringLiteral("L2"));

        // One entity changed: the others keep what they shared.
        Entity changed = *doc.entity(ids[0]);
        kPropChanges[change].apply(changed.props.edit());
        const EntityProps wanted = *changed.props;
        QVERIFY(!sameProps(wanted, read0));
        QVERIFY(props(1).sameValueAs(props(2))); // the copy being changed shared nothing away
        QVERIFY2(doc.setEntity(ids[0], changed), "the change is refused");
        auto othersAsRead = [&] {
            for (int i : {1, 2}) {
                if (!sameProps(*props(i), read0) || !props(i).sameValueAs(props(1)))
                    return false;
            }
            return props(3)->layer == QLatin1String("L2");
        };
        QVERIFY(sameProps(*props(0), wanted));
        QVERIFY(othersAsRead());
        QVERIFY(doc.undo());
        QVERIFY(sameProps(*props(0), read0));
        QVERIFY(othersAsRead());
        QVERIFY(doc.redo());
        QVERIFY(sameProps(*props(0), wanted));
        QVERIFY(othersAsRead());

        // The same change of all three at once: one new value, shared; undo gives back the old one.
        doc.beginGroup();
        for (int i : {0, 1, 2}) {
            Entity e = *doc.entity(ids[i]);
            kPropChanges[change].apply(e.props.edit());
            QVERIFY(doc.setEntity(ids[i], e));
        }
        doc.endGroup();
        for (int i : {0, 1, 2}) {
            QVERIFY(sameProps(*props(i), wanted));
            QVERIFY(props(i).sameValueAs(props(0)));
        }
        QVERIFY(doc.undo());
        QVERIFY(doc.undo());
        for (int i : {0, 1, 2}) {
            QVERIFY(sameProps(*props(i), read0));
            QVERIFY(props(i).sameValueAs(props(1)));
        }
    }

    // Properties at their defaults take no value of their own, and an edit never reaches a copy.
    void defaultPropsAreNoValue() {
        const Entity plain;
        QVERIFY(plain.props.sameValueAs(SharedProps()));
        QVERIFY(plain.props.sameValueAs(SharedProps(EntityProps())));
        QCOMPARE(plain.props->layer, QStringLiteral("0"));
        Entity copy = plain;
        copy.props.edit().layer = QStringLiteral("L1");
        QCOMPARE(plain.props->layer, QStringLiteral("0"));
        Entity second = copy;
        second.props.edit().color = CadColor::fromIndex(5);
        QVERIFY(copy.props->color.isByLayer());
        QCOMPARE(second.props->layer, QStringLiteral("L1"));
        // -0 is written back as read: it is not the default scale's equal.
        EntityProps negative;
        negative.linetypeScale = -0.0;
        QVERIFY(!sameProps(negative, EntityProps{}));
    }

    // A polyline's widths and extended data by vertex are shared between copies of it until one changes:
    // changing a copy (widths, extended data, back to none) leaves the original as it was, and undo puts
    // a vertex's old widths and extended data back.
    void vertexExtrasBelongToEachCopy() {
        const auto xdata = std::make_shared<const RawGroups>(RawGroups{{1001, "APP"}, {1000, "v"}});
        PolylineVertices wide{PolylineVertex({1, 2}, 0.5), PolylineVertex({5, 2})};
        wide.setWidths(0, 3, 4);
        wide.setXData(0, xdata);
        PolylineVertices copy = wide;
        copy.setWidths(0, 7, copy.endWidth(0));
        copy.setXData(0, nullptr);
        QCOMPARE(describe(wide), QStringLiteral("1,2 b0.5 w3/4 v; 5,2 b0 w0/0 -"));
        QCOMPARE(describe(copy), QStringLiteral("1,2 b0.5 w7/4 -; 5,2 b0 w0/0 -"));
        copy.setWidths(0, 0, 0);
        copy.setXData(1, xdata);
        QCOMPARE(describe(copy), QStringLiteral("1,2 b0.5 w0/0 -; 5,2 b0 w0/0 v"));
        QCOMPARE(describe(wide), QStringLiteral("1,2 b0.5 w3/4 v; 5,2 b0 w0/0 -"));

        Document doc;
        PolylineGeom pl;
        pl.vertices = wide;
        Entity e;
        e.geom = pl;
        ObjectId id = kNoObject;
        QVERIFY(doc.addEntity(doc.modelSpace(), e, &id));
        Entity changed = *doc.entity(id);
        changed.as<PolylineGeom>()->vertices.setWidths(0, 0, 0);
        changed.as<PolylineGeom>()->vertices.setXData(0, nullptr);
        changed.as<PolylineGeom>()->vertices[0].point = QPointF(1, 3);
        QVERIFY(doc.setEntity(id, changed));
        QCOMPARE(describe(doc.entity(id)->as<PolylineGeom>()->vertices), QStringLiteral("1,3 b0.5 w0/0 -; 5,2 b0 w0/0 -"));
        QVERIFY(doc.undo());
        QCOMPARE(describe(doc.entity(id)->as<PolylineGeom>()->vertices), describe(wide));
        QVERIFY(doc.redo());
        QCOMPARE(describe(doc.entity(id)->as<PolylineGeom>()->vertices), QStringLiteral("1,3 b0.5 w0/0 -; 5,2 b0 w0/0 -"));
    }

    // What a vertex carries besides its point (its widths, its extended data) is held beside the array
    // of points: every edit that adds, drops, cuts or moves vertices must take it along with its vertex.
    // The polyline runs 0,0 -> 10,0 -> 10,10 -> 0,10; its second vertex carries nothing, the others
    // extended data naming them with a world point at the vertex, the first and third widths too.
    void extrasFollowTheirVertex_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("expected");
        const QStringList expected = {
            // the list's own changes
            "10,0 b0 w0/0 -; 10,10 b0 w5/6 v2@10,10",
            "10,10 b0 w5/6 v2@10,10; 0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -; 10,10 b0 w5/6 v2@10,10; 0,10 b0 w0/0 v3@0,10",
            "7,7 b0 w0/0 -; 0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -; 10,10 b0 w5/6 v2@10,10; 0,10 b0 w0/0 v3@0,10",
            "0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -; 10,10 b0 w5/6 v2@10,10; 0,10 b0 w0/0 v3@0,10; 7,7 b0 w0/0 -",
            // mirrored about x = 0 and scaled by 2: widths scale, the extended data's points move
            "0,0 b0 w2/4 v0@0,0; -20,0 b0 w0/0 -; -20,20 b0 w10/12 v2@-20,20; 0,20 b0 w0/0 v3@0,20",
            // pieces (trim, break): a vertex where the piece starts a segment keeps what it carries,
            // widths are cut where a segment is
            "0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -; 10,5 b0 w0/0 -",
            "5,0 b0 w1.5/2 -; 10,0 b0 w0/0 -; 10,10 b0 w5/5.5 v2@10,10; 5,10 b0 w0/0 -",
            "10,5 b0 w0/0 -; 10,10 b0 w5/6 v2@10,10; 0,10 b0 w0/0 v3@0,10",
            "5,10 b0 w5.5/6 -; 0,10 b0 w0/0 v3@0,10; 0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -",
            // offset inwards by 1: each segment keeps its widths
            "0,1 b0 w1/2 -; 9,1 b0 w0/0 -; 9,9 b0 w5/6 -; 0,9 b0 w0/0 -",
            // every corner filleted (radius 1): a cut corner's ends keep its widths, not its data
            "0,0 b0 w1/2 v0@0,0; 9,0 b0.414214 w0/0 -; 10,1 b0 w0/0 -; 10,9 b0.414214 w5/6 -; 9,10 b0 w5/6 -; "
            "0,10 b0 w0/0 v3@0,10",
            // the corner at 10,10 chamfered by 1 and 1
            "0,0 b0 w1/2 v0@0,0; 10,0 b0 w0/0 -; 10,9 b0 w0/0 -; 9,10 b0 w5.1/6 -; 0,10 b0 w0/0 v3@0,10",
            // a hatch's boundary made from the closed polyline carries nothing
            "0,0 b0 w0/0 -; 10,0 b0 w0/0 -; 10,10 b0 w0/0 -; 0,10 b0 w0/0 -",
        };
        const char *names[] = {"remove first and last", "append a vertex of another list, then a list",
                               "plain list + list", "list + plain list", "mirror and scale",
                               "piece 0 to 1.5", "piece 0.5 to 2.5", "piece 1.5 to the end",
                               "closed, piece 2.5 to 5 (round the start)", "offset", "fillet every corner",
                               "chamfer one corner", "hatch boundary"};
        for (int i = 0; i < expected.size(); ++i)
            QTest::newRow(names[i]) << i << expected[i];
    }
    void extrasFollowTheirVertex() {
        QFETCH(int, edit);
        QFETCH(QString, expected);
        const auto tagged = [](const char *tag, const QPointF &at) {
            return std::make_shared<const RawGroups>(RawGroups{{1001, "APP"},
                                                               {1000, tag},
                                                               {1011, std::to_string(at.x())},
                                                               {1021, std::to_string(at.y())}});
        };
        PolylineGeom pl;
        pl.vertices = {PolylineVertex({0, 0}), PolylineVertex({10, 0}), PolylineVertex({10, 10}),
                       PolylineVertex({0, 10})};
        pl.vertices.setWidths(0, 1, 2);
        pl.vertices.setXData(0, tagged("v0", {0, 0}));
        pl.vertices.setWidths(2, 5, 6);
        pl.vertices.setXData(2, tagged("v2", {10, 10}));
        pl.vertices.setXData(3, tagged("v3", {0, 10}));
        Entity open;
        open.geom = pl;
        Entity closed = open;
        closed.as<PolylineGeom>()->closed = true;
        const PolylineVertices plain{PolylineVertex({7, 7})};
        const auto piece = [](const Entity &e, double from, double to) {
            const std::optional<Entity> out = CurvePath::of(e)->piece(from, to);
            return out ? out->as<PolylineGeom>()->vertices : PolylineVertices();
        };

        PolylineVertices result;
        int done = 0, tooShort = 0;
        switch (edit) {
        case 0:
            result = pl.vertices;
            result.removeFirst();
            result.removeLast();
            break;
        case 1:
            result.appendFrom(pl.vertices, 2);
            result += pl.vertices;
            break;
        case 2:
            result = plain;
            result += pl.vertices;
            break;
        case 3:
            result = pl.vertices;
            result += plain;
            break;
        case 4: {
            const Transform2D t =
                Transform2D::mirror({0, 0}, {0, 1}).then(Transform2D::scaling({0, 0}, 2));
            result = transformed(open, t).as<PolylineGeom>()->vertices;
            break;
        }
        case 5:
            result = piece(open, 0, 1.5);
            break;
        case 6:
            result = piece(open, 0.5, 2.5);
            break;
        case 7:
            result = piece(open, 1.5, 3);
            break;
        case 8:
            result = piece(closed, 2.5, 5);
            break;
        case 9: {
            Entity out;
            QVERIFY(offsetEntity(open, 1, {5, 5}, &out));
            result = out.as<PolylineGeom>()->vertices;
            break;
        }
        case 10:
            result = filletPolyline(pl, 1, &done, &tooShort).vertices;
            QCOMPARE(done, 2);
            break;
        case 11: {
            Entity out;
            QVERIFY(chamferPolylineCorner(open, {10, 5}, {5, 10}, 1, 1, &out));
            result = out.as<PolylineGeom>()->vertices;
            break;
        }
        case 12: {
            Document doc;
            ObjectId id = kNoObject;
            QVERIFY(doc.addEntity(doc.modelSpace(), closed, &id));
            const HatchBoundary boundary = boundaryOfObjects(doc, {id}, 0);
            QCOMPARE(boundary.loops.size(), 1);
            result = boundary.loops[0].vertices;
            QVERIFY(!result.hasExtras());
            break;
        }
        }
        QCOMPARE(describe(result), expected);
    }

  private:
    // Each vertex as "point bBulge wStart/End tag@point", the tag and point from its extended data.
    static QString describe(const MTextGeom &m) {
        const auto num = [](double d) { return QString::number(std::abs(d) < 1e-9 ? 0 : d, 'g', 6); };
        const MTextColumns &c = m.columns();
        return QStringLiteral("'%1' %2,%3 h%4 w%5 rot%6 dir%7,%8 att%9")
                   .arg(m.text, num(m.position.x()), num(m.position.y()), num(m.height), num(m.width),
                        num(m.rotation()), num(m.direction().x()), num(m.direction().y()))
                   .arg(m.attachment()) +
               QStringLiteral(" dd%1 ls%2 %3%4 cols%5/%6/%7/%8")
                   .arg(QString::number(m.drawingDirection()), num(m.lineSpacing()), m.style(),
                        m.mirrored() ? QStringLiteral(" mirrored") : QString(), QString::number(c.type),
                        num(c.width), num(c.gutter), num(c.height));
    }
    static QString describe(const PolylineVertices &v) {
        const auto num = [](double d) { return QString::number(std::abs(d) < 1e-9 ? 0 : d, 'g', 6); };
        QStringList out;
        for (int i = 0; i < v.size(); ++i) {
            QString tag = QStringLiteral("-");
            if (const auto &xdata = v.xdata(i)) {
                tag.clear();
                for (const RawGroup &g : *xdata) {
                    if (g.code == 1000)
                        tag += QString::fromStdString(g.value);
                    else if (g.code == 1011)
                        tag += QLatin1Char('@') + num(std::stod(g.value));
                    else if (g.code == 1021)
                        tag += QLatin1Char(',') + num(std::stod(g.value));
                }
            }
            out << QStringLiteral("%1,%2 b%3 w%4/%5 %6")
                       .arg(num(v[i].point.x()), num(v[i].point.y()), num(v[i].bulge), num(v.startWidth(i)),
                            num(v.endWidth(i)), tag);
        }
        return out.join(QStringLiteral("; "));
    }
};

QTEST_GUILESS_MAIN(TestEntityStorage)
#include "tst_entitystorage.moc"
