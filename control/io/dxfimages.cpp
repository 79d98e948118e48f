/*
 * Adds a picture to a drawing as raw DXF records. withImageDefinition() finds or makes the
 * IMAGEDEF object that names the picture's file, together with the dictionaries that lead to it
 * from the root, and hands back its handle; pictureEntity() takes that handle and builds the IMAGE
 * entity that shows it. The given keep is not changed: a copy is extended and returned, and the
 * new handle means something only in that copy. A null result says that the drawing already has
 * the definition.
 */
#include "dxfimages.h"

#include "dxfhandles.h"
#include "dxfrawdisplay.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

const char kImageDictionary[] = "ACAD_IMAGE_DICT";

std::string real(double v) {
    return QByteArray::number(v, 'g', 15).toStdString();
}

std::string hex(unsigned long h) {
    return QByteArray::number(qulonglong(h), 16).toUpper().toStdString();
}

std::string ownHandle(const RawRecord &r) {
    for (const RawGroup &g : r.groups)
        if (g.code == 5 || g.code == 105)
            return g.value;
    return std::string();
}

// Compares numbers rather than texts, so "1f" matches "01F". The test for empty keeps a record
// without a handle from being found.
bool sameHandle(const std::string &a, const std::string &b) {
    return !a.empty() && DxfHandles::parse(a) == DxfHandles::parse(b);
}

// The result points into keep.objects and is good only until that vector grows.
RawRecord *recordWithHandle(DrawingKeep &keep, const std::string &handle) {
    for (RawRecord &r : keep.objects)
        if (sameHandle(ownHandle(r), handle))
            return &r;
    return nullptr;
}

// The object an entry of a dictionary names ("" when it has none of that name).
std::string entryOf(const RawRecord &dictionary, const std::string &name) {
    const RawGroups &g = dictionary.groups;
    // An entry is a name under code 3 with its handle in the very next group. Writing i + 1 <
    // size() keeps g[i + 1] in range and also holds for an empty record, where size() - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < g.size(); ++i)
        if (g[i].code == 3 && g[i].value == name && (g[i + 1].code == 350 || g[i + 1].code == 360))
            return g[i + 1].value;
    return std::string();
}

RawRecord dictionary(const std::string &handle, const std::string &owner) {
    RawRecord r;
    r.type = "DICTIONARY";
    r.groups = {{5, handle}, {330, owner}, {100, "AcDbDictionary"}, {281, "1"}};
    // Any dictionary but the root also lists its owner as a reactor, directly after its own
    // handle.
    if (owner != "0")
        r.groups.insert(r.groups.begin() + 1, {{102, "{ACAD_REACTORS"}, {330, owner}, {102, "}"}});
    return r;
}

void addEntry(RawRecord &dictionary, const std::string &name, const std::string &handle) {
    dictionary.groups.push_back({3, name});
    dictionary.groups.push_back({350, handle});
}

// The class declarations a file with pictures carries (proxy flags as desktop CAD writes them).
void declareClasses(DrawingKeep &keep) {
    struct Declared {
        const char *name, *cppClass, *proxyFlags, *isEntity;
    };
    const Declared classes[] = {{"IMAGE", "AcDbRasterImage", "2175", "1"},
                                {"IMAGEDEF", "AcDbRasterImageDef", "0", "0"}};
    for (const Declared &c : classes) {
        // A class the file already declares stays as it is, so a second picture adds no second
        // declaration.
        const bool known = std::any_of(keep.classes.begin(), keep.classes.end(), [&](const RawRecord &r) {
            return std::any_of(r.groups.begin(), r.groups.end(),
                               [&](const RawGroup &g) { return g.code == 1 && g.value == c.name; });
        });
        if (!known)
            keep.classes.push_back(RawRecord{
                "CLASS",
                {{1, c.name}, {2, c.cppClass}, {3, "ISM"}, {90, c.proxyFlags}, {280, "0"}, {281, c.isEntity}}});
    }
}

} // namespace

QString storedPicturePath(const QString &picture, const QString &drawingPath) {
    const QString absolute = QFileInfo(picture).absoluteFilePath();
    if (drawingPath.isEmpty())
        return absolute;
    const QDir folder = QFileInfo(drawingPath).absoluteDir();
    const QString relative = folder.relativeFilePath(absolute);
    // Only a picture in or below the drawing's folder is stored relative: for /a/plan.dxf,
    // /a/img/x.png becomes img/x.png, while /b/x.png would need ../b/x.png and stays absolute. The
    // path can also come back absolute, as from another drive.
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return absolute;
    return relative;
}

std::shared_ptr<const DrawingKeep> withImageDefinition(const DrawingKeep *keep, const QString &fileName,
                                                       const QSize &pixels, std::string *handle) {
    const std::string file = fileName.toStdString();
    if (keep) {
        for (const RawRecord &r : keep->objects) {
            if (r.type != "IMAGEDEF")
                continue;
            // The stored text has to match exactly, so the same file under another spelling gets a
            // definition of its own.
            const bool names = std::any_of(r.groups.begin(), r.groups.end(),
                                           [&](const RawGroup &g) { return g.code == 1 && g.value == file; });
            if (names && !ownHandle(r).empty()) {
                *handle = ownHandle(r);
                return nullptr;
            }
        }
    }
    auto out = std::make_shared<DrawingKeep>(keep ? *keep : DrawingKeep());
    // New handles above every one the drawing has, reserved as if the file had them.
    unsigned long next = out->fileHandles.empty() ? 0x20 : std::max(0x20ul, out->fileHandles.highest() + 1);
    // Collects each handle fresh() gives out. The lambda goes on filling this list even inside the
    // block below, where a record has the same name.
    std::vector<unsigned long> made;
    const auto fresh = [&] {
        made.push_back(next);
        return hex(next++);
    };

    RawRecord *root = out->rootDictionary.empty() ? nullptr : recordWithHandle(*out, out->rootDictionary);
    if (!root) {
        // A drawing without objects of its own (new, or an old format): the root dictionary with the
        // group dictionary every reader expects; the layouts' dictionary is the writer's own.
        const std::string rootHandle = fresh(), groups = fresh();
        RawRecord made = dictionary(rootHandle, "0");
        addEntry(made, "ACAD_GROUP", groups);
        // Both go in at the front, the root last, so the root ends up first and `root` can be
        // taken from front() once the vector has stopped moving.
        out->objects.insert(out->objects.begin(), dictionary(groups, rootHandle));
        out->objects.insert(out->objects.begin(), made);
        out->rootDictionary = rootHandle;
        out->layoutDictionary.clear();
        root = &out->objects.front();
    }
    // Copied now because the push below may move the record `root` points to.
    const std::string rootHandle = ownHandle(*root);
    std::string images = entryOf(*root, kImageDictionary);
    if (images.empty() || !recordWithHandle(*out, images)) {
        images = fresh();
        addEntry(*root, kImageDictionary, images); // `root` is not used after the push below
        out->objects.push_back(dictionary(images, rootHandle));
    }
    // Looked up after that push and last used before the definition is pushed, since either can
    // move the records.
    RawRecord *imageDictionary = recordWithHandle(*out, images);

    // The entry's name: the file's base name, made unique in the dictionary.
    const std::string base = QFileInfo(fileName).completeBaseName().toStdString();
    // "plan.v2.png" gives "plan.v2"; if that is taken, "plan.v2_2" is tried, then "plan.v2_3".
    std::string name = base.empty() ? std::string("image") : base;
    for (int n = 2; !entryOf(*imageDictionary, name).empty(); ++n)
        name = (base.empty() ? std::string("image") : base) + "_" + std::to_string(n);
    const std::string definition = fresh();
    addEntry(*imageDictionary, name, definition);

    RawRecord def;
    def.type = "IMAGEDEF";
    def.groups = {{5, definition},
                  {330, images},
                  {100, "AcDbRasterImageDef"},
                  {90, "0"},
                  {1, file},
                  {10, real(pixels.width())},
                  {20, real(pixels.height())},
                  {11, "1.0"},
                  {21, "1.0"},
                  {280, "1"},
                  {281, "0"}};
    out->objects.push_back(def);
    declareClasses(*out);
    // Without this, DxfHandles would not know the new handles as the file's: claim() would refuse
    // them and take() could give the same numbers to something else.
    out->fileHandles = out->fileHandles.with(made);
    *handle = definition;
    return out;
}

RawGeom pictureEntity(const std::string &handle, const QSize &pixels, const PicturePlacement &placement) {
    // At least 1 each way, since a default QSize is -1 by -1 and the width is a divisor below.
    const double w = std::max(1, pixels.width()), h = std::max(1, pixels.height());
    const double pixel = placement.width / w; // square pixels
    const double radians = placement.rotation * M_PI / 180;
    // The step of one pixel along the picture's width; v is the same step turned 90 degrees to the
    // left. A width of 200 over 800 pixels gives 0.25, so without rotation u is (0.25, 0) and v is
    // (0, 0.25).
    const QPointF u(std::cos(radians) * pixel, std::sin(radians) * pixel);
    const QPointF v(-u.y(), u.x());
    RawRecord image;
    image.type = "IMAGE";
    // The two 14/24 pairs are opposite corners of the clip rectangle, half a pixel outside the
    // outermost pixel centres: 800 by 600 pixels run from (-0.5, -0.5) to (799.5, 599.5). Group 91
    // gives their number and has to change with them.
    image.groups = {{100, "AcDbRasterImage"},
                    {90, "0"},
                    {10, real(placement.insertion.x())},
                    {20, real(placement.insertion.y())},
                    {30, "0.0"},
                    {11, real(u.x())},
                    {21, real(u.y())},
                    {31, "0.0"},
                    {12, real(v.x())},
                    {22, real(v.y())},
                    {32, "0.0"},
                    {13, real(w)},
                    {23, real(h)},
                    {340, handle},
                    {70, "7"},
                    {280, "0"},
                    {281, "50"},
                    {282, "50"},
                    {283, "0"},
                    {71, "1"},
                    {91, "2"},
                    {14, "-0.5"},
                    {24, "-0.5"},
                    {14, real(w - 0.5)},
                    {24, real(h - 0.5)}};
    RawGeom raw;
    raw.kind = QStringLiteral("IMAGE");
    raw.records = std::make_shared<const std::vector<RawRecord>>(std::vector<RawRecord>{image});
    // The two lookups answer the same for every name, so building the display needs no document
    // here.
    buildRawDisplay(raw, RawDisplayContext{[](const std::string &) { return QString(); },
                                           [](const QString &) { return 2.5; }});
    return raw;
}

} // namespace cad
