// How entities are held: a file handle kept as a number only when that loses nothing of its spelling,
// large geometries out of line yet copied with their entity (undo puts the old value back), a vertex's
// rare widths and extended data aside yet its own.
#include "document.h"

#include <QtTest>

using namespace cad;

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

    // A vertex's widths and extended data are shared between copies until one changes: changing a copy
    // (widths, extended data, back to none) leaves the original as it was, and undo puts a vertex's old
    // widths and extended data back.
    void vertexExtrasBelongToEachCopy() {
        const auto xdata = std::make_shared<const RawGroups>(RawGroups{{1001, "APP"}, {1000, "v"}});
        PolylineVertex wide({1, 2}, 0.5);
        wide.setWidths(3, 4);
        wide.setXData(xdata);
        PolylineVertex copy = wide;
        copy.setStartWidth(7);
        copy.setXData(nullptr);
        QCOMPARE(wide.startWidth(), 3.0);
        QCOMPARE(wide.endWidth(), 4.0);
        QCOMPARE(wide.xdata(), xdata);
        QCOMPARE(copy.startWidth(), 7.0);
        QCOMPARE(copy.endWidth(), 4.0);
        QVERIFY(!copy.xdata());
        copy.setWidths(0, 0);
        QCOMPARE(copy.startWidth(), 0.0);
        QCOMPARE(wide.startWidth(), 3.0);
        copy.setXData(xdata);
        QCOMPARE(copy.xdata(), xdata);
        QCOMPARE(copy.point, QPointF(1, 2));
        QCOMPARE(copy.bulge, 0.5);

        Document doc;
        PolylineGeom pl;
        pl.vertices = {wide, PolylineVertex({5, 2})};
        Entity e;
        e.geom = pl;
        ObjectId id = kNoObject;
        QVERIFY(doc.addEntity(doc.modelSpace(), e, &id));
        Entity changed = *doc.entity(id);
        PolylineVertex &v = changed.as<PolylineGeom>()->vertices[0];
        v.setWidths(0, 0);
        v.setXData(nullptr);
        QVERIFY(doc.setEntity(id, changed));
        QCOMPARE(doc.entity(id)->as<PolylineGeom>()->vertices[0].startWidth(), 0.0);
        QVERIFY(doc.undo());
        const PolylineVertex &back = doc.entity(id)->as<PolylineGeom>()->vertices[0];
        QCOMPARE(back.startWidth(), 3.0);
        QCOMPARE(back.endWidth(), 4.0);
        QCOMPARE(back.xdata(), xdata);
    }
};

QTEST_GUILESS_MAIN(TestEntityStorage)
#include "tst_entitystorage.moc"
