/*
 * Turns typed text into a command name in two passes: first a match on the full spelling, then a
 * hash lookup on a key stripped of prefixes and case. The hash is filled once from the alias table
 * and the command list, with the list's names replacing aliases under the same key. Keys from the
 * list and keys from typed text go through the same folding, so a change to it affects both sides
 * together.
 */
#include "commandresolver.h"

#include "commandnames.h"

#include <QHash>

namespace {

// The name must be spelled exactly as in engineCommandNames(): it is returned as it stands, with
// no check against the list.
struct Alias {
    const char *alias;
    const char *name;
};

// The short names of a desktop drafting program, for the commands this engine has.
const Alias kAliases[] = {
    {"L", "Vx_Line"},
    {"PL", "Vx_Pline"},
    {"PLINE", "Vx_Pline"},
    {"REC", "Vx_Rectang"},
    {"RECTANG", "Vx_Rectang"},
    {"RECTANGLE", "Vx_Rectang"},
    {"POL", "Vx_Polygon"},
    {"C", "Vx_Circle"},
    {"A", "Vx_Arc"},
    {"EL", "_DrawEllipse"},
    {"ELLIPSE", "_DrawEllipse"},
    {"PO", "_DrawPoint"},
    {"POINT", "_DrawPoint"},
    {"DT", "_DrawText"},
    {"TEXT", "_DrawText"},
    {"T", "VxPE_DrawMText"},
    {"MT", "VxPE_DrawMText"},
    {"MTEXT", "VxPE_DrawMText"},
    {"E", "_Erase"},
    {"ERASE", "_Erase"},
    {"M", "_Move"},
    {"MOVE", "_Move"},
    {"CO", "_Copy"},
    {"CP", "_Copy"},
    {"RO", "_Rotation"},
    {"ROTATE", "_Rotation"},
    {"SC", "_Scale"},
    {"MI", "_Mirror"},
    {"O", "Vx_Offset"},
    {"X", "Vx_Explode"},
    {"B", "Vx_Block"},
    {"I", "Vx_Insert"},
    {"IAT", "_InsertImage"},
    {"IMAGEATTACH", "_InsertImage"},
    {"PRINT", "Plot"},
    {"UNDO", "U"},
    {"REGEN", "Re"},
    {"RE", "Re"},
    {"PAN", "P"},
    {"LA", "VxLayerManager"},
    {"LAYER", "VxLayerManager"},
    {"Z", "WindowZoom"},
    {"ZOOM", "WindowZoom"},
    {"TR", "Vx_Trim"},
    {"EX", "Vx_Extend"},
    {"F", "Vx_Fillet"},
    {"CHA", "Vx_Chamfer"},
    {"H", "Vx_Hatch"},
    {"BH", "Vx_Hatch"},
    {"HATCH", "Vx_Hatch"},
    {"DLI", "_DrawRotatedDimension"},
    {"DIMLINEAR", "_DrawRotatedDimension"},
    {"DAL", "_DrawAlignedDimension"},
    {"DIMALIGNED", "_DrawAlignedDimension"},
    {"DAN", "_Draw2LineAngularDimension"},
    {"DIMANGULAR", "_Draw2LineAngularDimension"},
    {"DRA", "_DrawRadialDimension"},
    {"DIMRADIUS", "_DrawRadialDimension"},
    {"DDI", "_DrawDiametricDimension"},
    {"DIMDIAMETER", "_DrawDiametricDimension"},
    {"ST", "Vx_Style"},
    {"D", "Vx_Dimstyle"},
    {"DST", "Vx_Dimstyle"},
    {"BR", "Vx_Break"},
    {"J", "Vx_Join"},
    {"AR", "Vx_Array"},
    {"MA", "Vx_FeatureMatch"},
    {"SPL", "_DrawSpline"},
    {"SPLINE", "_DrawSpline"},
    {"DIV", "divide"},
    {"ME", "measure"},
    {"DI", "_VxMeasurementDistance"},
    {"DIST", "_VxMeasurementDistance"},
    {"DDPTYPE", "Vx_ddptype"},
    {"QSELECT", "Vx_QuickSelect"},
    {"REVCLOUD", "_Revcloud"},
};

// A name without its prefixes, folded: "Vx_Line" -> "line", "_DrawText" -> "drawtext".
QString bare(QString name) {
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    // This runs after the dashes are gone, so "-Vx_Line" becomes "Vx_Line" and then "Line". It
    // removes one "Vx_" at most; the underscore loop below then handles names such as "_Erase".
    if (name.startsWith(QLatin1String("vx_"), Qt::CaseInsensitive))
        name.remove(0, 3);
    while (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    return name.toCaseFolded();
}

const QHash<QString, QString> &lookup() {
    // The lambda runs on the first call only; later calls share the finished table.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> out;
        for (const Alias &alias : kAliases)
            out.insert(QString::fromLatin1(alias.alias).toCaseFolded(), QString::fromLatin1(alias.name));
        // The vocabulary's own names win over aliases; the first of two names with one bare form wins.
        QHash<QString, QString> names;
        // Names are gathered in a hash of their own so that contains() sees only other names.
        // Testing against the alias table would let an alias block a real name.
        for (const QString &name : engineCommandNames()) {
            const QString key = bare(name);
            if (!names.contains(key))
                names.insert(key, name);
        }
        // insert() replaces an existing value, which is how a name beats an alias with the same
        // key.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }();
    return table;
}

} // namespace

QString resolveCommandName(const QString &text) {
    // Tried before folding, so a full spelling reaches its own command even if another name shares
    // its short key.
    const QString exact = canonicalCommandName(text);
    if (!exact.isEmpty())
        return exact;
    const QString key = bare(text);
    if (key.isEmpty() || key.contains(QLatin1Char(' ')))
        return QString();
    // An unknown key yields a default QString, which is empty, the same answer as the refusal
    // above.
    return lookup().value(key);
}
