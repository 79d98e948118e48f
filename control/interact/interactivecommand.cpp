/*
 * Runs the input loop shared by the interactive commands. An ask method sets the current step in
 * m_ask, and typed text or pointer events are then turned into an answer for that step and passed
 * to an on... handler, which may ask the next step. Points from the pointer go through adjusted()
 * unless the step is plain, and preview() uses the same path. Changes go through changing(), which
 * opens one undo group on first use; closeGroup() ends it when the command ends or is destroyed.
 * The drawing generation taken at construction ties the command to the drawing it started on.
 */
#include "interactivecommand.h"

#include "commandresolver.h"
#include "document.h"
#include "drawgeometry.h"
#include "selectionquery.h"

namespace {
// The first is the angle in degrees handed to toPolar, the second is in screen pixels and is
// scaled by pixelSize() before use.
constexpr double kPolarCaptureDegrees = 5;
constexpr double kDragPixels = 4;
} // namespace

InteractiveCommand::InteractiveCommand(const QString &name, CommandContext &context)
    : Command(name), m_context(context), m_startGeneration(context.drawingGeneration()) {}

// Covers a command destroyed without ended(); after ended() the flag is already clear and nothing
// happens.
InteractiveCommand::~InteractiveCommand() {
    closeGroup();
}

void InteractiveCommand::ended() {
    closeGroup();
}

void InteractiveCommand::closeGroup() {
    if (!m_groupOpen)
        return;
    m_groupOpen = false;
    auto lock = m_context.drawingLock();
    cad::Document *doc = m_context.document();
    // If another drawing has been loaded meanwhile, its undo group is not this command's to end,
    // so only the flag is dropped.
    if (doc && m_context.drawingGeneration() == m_startGeneration)
        doc->endGroup();
}

// ---------------------------------------------------------------- steps

void InteractiveCommand::ask(Ask kind, const QString &prompt, std::optional<QPointF> base) {
    // Clears what the previous step left behind, so callers must set m_plain, m_corners,
    // m_pickWanted or m_angleZero after this call, not before. m_selected is not touched here.
    m_ask = kind;
    m_base = base;
    m_plain = false;
    m_corners.reset();
    m_keywords = kind == Ask::Text ? QVector<PromptKeyword>() : promptKeywords(prompt);
    m_pickWanted = nullptr;
    m_gesture.reset();
    setPrompt(prompt);
}

void InteractiveCommand::askPoint(const QString &prompt, std::optional<QPointF> base) {
    ask(Ask::Point, prompt, base);
}

void InteractiveCommand::askPlainPoint(const QString &prompt) {
    ask(Ask::Point, prompt, std::nullopt);
    m_plain = true;
}

void InteractiveCommand::askDistance(const QString &prompt, const QPointF &base) {
    ask(Ask::Distance, prompt, base);
}

void InteractiveCommand::askAngle(const QString &prompt, const QPointF &base, double zeroDegrees) {
    ask(Ask::Angle, prompt, base);
    m_angleZero = zeroDegrees;
}

void InteractiveCommand::askNumber(const QString &prompt) {
    ask(Ask::Number, prompt, std::nullopt);
}

void InteractiveCommand::askKeyword(const QString &prompt) {
    ask(Ask::Keyword, prompt, std::nullopt);
}

void InteractiveCommand::askText(const QString &prompt) {
    ask(Ask::Text, prompt, std::nullopt);
}

void InteractiveCommand::askPick(const QString &prompt, std::function<bool(const cad::Entity &)> wanted) {
    ask(Ask::Pick, prompt, std::nullopt);
    m_pickWanted = std::move(wanted);
}

void InteractiveCommand::askCorners(const QString &firstPrompt, const QString &oppositePrompt) {
    askPoint(firstPrompt);
    // Set after askPoint, because ask() resets m_corners. The empty first corner marks that the
    // next point is the first one.
    m_corners = CornerStep{oppositePrompt, std::nullopt};
}

void InteractiveCommand::askOppositeCorner() {
    if (!m_corners || !m_corners->first)
        return;
    // Copied because askPoint clears m_corners, which holds the prompt and the corner being
    // passed. The first corner also becomes the step's base, so ortho and bare distances start
    // from it.
    const CornerStep step = *m_corners;
    askPoint(step.oppositePrompt, step.first);
    m_corners = step; // the same step goes on
}

void InteractiveCommand::askSelection(const QString &prompt, std::function<bool(const cad::Entity &)> wanted) {
    ask(Ask::Selection, prompt, std::nullopt);
    m_pickWanted = std::move(wanted);
    m_selected.clear();
    QVector<cad::ObjectId> preselected;
    {
        auto lock = m_context.drawingLock();
        const cad::Document *doc = m_context.document();
        for (cad::ObjectId id : m_context.pickFirst()) {
            // Ids in the pick-first set may no longer name an entity, or may name one that can't
            // be picked; these are left out.
            const cad::Entity *e = doc ? doc->entity(id) : nullptr;
            if (e && selectionquery::isPickable(*doc, *e))
                preselected.append(id);
        }
    }
    if (preselected.isEmpty())
        return;
    // The set is used up and the step closed before the handler runs. onSelection may ask the next
    // step at once, and resetting m_ask afterwards would wipe that step out.
    m_context.setPickFirst({});
    m_ask = Ask::Nothing;
    onSelection(preselected);
}

// ---------------------------------------------------------------- typed input

bool InteractiveCommand::rejected(const QString &text, const QString &why) {
    // A command name takes over; anything else is a mistake the user is told about.
    if (!resolveCommandName(text).isEmpty())
        return false;
    // The step stays as it was, so the user can answer again. Returning false instead leaves the
    // text to the caller of input().
    fail(why);
    return true;
}

bool InteractiveCommand::input(const QString &text) {
    // Text steps skip the parser, so "@" or "1,2" arrives as typed, spaces included.
    if (m_ask == Ask::Text) {
        if (text.isEmpty())
            answerEnter();
        else
            onText(text);
        return true;
    }
    const ParsedInput in = parseInput(text, m_keywords);
    if (in.kind == ParsedInput::Enter) {
        answerEnter();
        return true;
    }
    if (in.kind == ParsedInput::Keyword) {
        onKeyword(in.keyword);
        return true;
    }
    const QPointF last = m_context.lastPoint();
    switch (m_ask) {
    case Ask::Point:
    case Ask::Distance:
    case Ask::Angle: {
        QPointF point;
        if (in.kind == ParsedInput::Point) {
            point = in.point;
        } else if (in.kind == ParsedInput::RelativePoint) {
            point = last + in.point;
        } else if (in.kind == ParsedInput::Number && m_ask == Ask::Point && m_base) {
            // A bare distance goes the way the cursor points from the base.
            const QPointF toward = adjusted(m_context.cursorWorld(), nullptr, nullptr);
            // With base (10, 0) and the cursor straight above it, typing 5 gives (10, 5). The
            // cursor is adjusted first so that ortho or polar also steers the typed distance. A
            // cursor exactly on the base has no direction, so 0 is used.
            const double direction = toward == *m_base ? 0 : drawgeometry::angleOf(*m_base, toward);
            point = drawgeometry::polar(*m_base, in.number, direction);
        } else if (in.kind == ParsedInput::Number && m_ask != Ask::Point) {
            // A typed number is the value itself: the angle step's zero direction is not
            // subtracted, and the last point is unchanged.
            onValue(in.number);
            return true;
        } else {
            // A bare number also ends here when the point step has no base to measure from.
            return rejected(text, m_ask == Ask::Point ? QStringLiteral("需要点或选项关键字。")
                                  : m_ask == Ask::Distance
                                      ? QStringLiteral("需要数值距离、第二点或选项关键字。")
                                      : QStringLiteral("需要数值角度或第二点。"));
        }
        // Typed points go in exactly as given, without snap, grid or ortho.
        answerPoint(point);
        return true;
    }
    case Ask::Number:
        if (in.kind != ParsedInput::Number)
            return rejected(text, QStringLiteral("需要数值或选项关键字。"));
        onValue(in.number);
        return true;
    case Ask::Keyword:
        return rejected(text, QStringLiteral("无效选项关键字。"));
    case Ask::Selection:
        return rejected(text, QStringLiteral("*无效选择*"));
    case Ask::Pick:
        return rejected(text, QStringLiteral("需要选择对象。"));
    case Ask::Nothing:
    case Ask::Text:
        break;
    }
    return false;
}

// A selection step turns Enter into onSelection, possibly with no ids. The ids are copied and the
// step closed first, because the handler may start another selection that clears m_selected.
void InteractiveCommand::answerEnter() {
    if (m_ask == Ask::Selection) {
        const QVector<cad::ObjectId> ids = m_selected;
        m_selected.clear();
        m_ask = Ask::Nothing;
        onSelection(ids);
        return;
    }
    onEnter();
}

// The last point is stored before the handler runs, so a following "@" entry is relative to this
// point. Distance and angle steps are always asked with a base, which is why m_base is read
// without a check.
void InteractiveCommand::answerPoint(const QPointF &point) {
    m_context.setLastPoint(point);
    switch (m_ask) {
    case Ask::Distance:
        onValue(drawgeometry::distance(*m_base, point));
        break;
    case Ask::Angle:
        // With the zero direction at 90, a point lying at 120 degrees from the base gives 30.
        onValue(drawgeometry::normalizedDegrees(drawgeometry::angleOf(*m_base, point) - m_angleZero));
        break;
    default:
        if (m_corners)
            answerCorner(point);
        else
            onPoint(point);
    }
}

void InteractiveCommand::answerCorner(const QPointF &point) {
    // The corner step is still set during onCorners, so the handler can call askOppositeCorner()
    // to refuse the box and keep the first corner.
    if (m_corners->first)
        return onCorners(*m_corners->first, point);
    m_corners->first = point;
    askOppositeCorner();
}

// ---------------------------------------------------------------- pointer input

QPointF InteractiveCommand::adjusted(const QPointF &raw, objectsnap::Candidate *snap, bool *snapped) const {
    // Cleared up front so that the paths without a snap report false.
    if (snapped)
        *snapped = false;
    const double pixel = m_context.pixelSize();
    {
        auto lock = m_context.drawingLock();
        const cad::Document *doc = m_context.document();
        objectsnap::Candidate found;
        const int osmode = m_context.systemVariable(QStringLiteral("OSMODE"), 0);
        // The aperture is in pixels and the search in drawing units: a radius of 5 at 0.2 units
        // per pixel searches 1 unit. A snap found returns at once, so grid, ortho and polar can't
        // pull the point off the geometry.
        if (doc && objectsnap::findSnap(*doc, m_context.currentSpace(), raw,
                                        m_context.apertureRadius() * pixel, osmode, &found)) {
            if (snap)
                *snap = found;
            if (snapped)
                *snapped = true;
            return found.point;
        }
    }
    QPointF point = raw;
    // Grid goes before ortho and polar so that the direction from the base has the last word, even
    // if the point then leaves the grid.
    if (m_context.systemVariable(QStringLiteral("GRIDMODE"), 0))
        point = objectsnap::toGrid(point, m_context.systemVariable(QStringLiteral("SNAPUNIT"), 10));
    if (m_base) {
        // Ortho wins when both modes are on. Without a base there is no direction to hold, so
        // neither applies.
        if (m_context.systemVariable(QStringLiteral("ORTHOMODE"), 0))
            point = objectsnap::toOrtho(*m_base, point);
        else if (m_context.systemVariable(QStringLiteral("Vx_SetPoloarTracee"), 0))
            point =
                objectsnap::toPolar(*m_base, point, m_context.systemVariable(QStringLiteral("POLARANG"), 45),
                                    kPolarCaptureDegrees);
    }
    return point;
}

// Tells the gesture whether a press landed on an object. It ignores m_pickWanted, since any
// pickable object counts as a hit.
bool InteractiveCommand::hitsPickable(const QPointF &point) const {
    auto lock = m_context.drawingLock();
    const cad::Document *doc = m_context.document();
    return doc && selectionquery::pick(*doc, m_context.currentSpace(), point,
                                       m_context.apertureRadius() * m_context.pixelSize()) != cad::kNoObject;
}

void InteractiveCommand::applySelection(const SelectionGesture::Result &result) {
    QVector<cad::ObjectId> found;
    {
        auto lock = m_context.drawingLock();
        const cad::Document *doc = m_context.document();
        if (!doc)
            return;
        // Only a single pick honours m_pickWanted; a window takes what it finds, whatever its
        // type.
        if (result.kind == SelectionGesture::Result::Pick) {
            const cad::ObjectId id =
                selectionquery::pickPreferring(*doc, m_context.currentSpace(), result.point,
                                               m_context.apertureRadius() * m_context.pixelSize(), m_pickWanted);
            if (id)
                found.append(id);
        } else {
            found = selectionquery::window(*doc, m_context.currentSpace(), result.rect, result.crossing);
        }
    }
    // The first count reported is what this gesture hit, including objects that were already
    // selected; the total is taken after combining.
    m_selected = selectionquery::combine(m_selected, found, result.remove);
    message(result.remove
                ? QStringLiteral("删除 %1 个，总计 %2 个").arg(found.size()).arg(m_selected.size())
                : QStringLiteral("找到 %1 个，总计 %2 个").arg(found.size()).arg(m_selected.size()));
}

void InteractiveCommand::pointerPressed(const QPointF &world, Qt::MouseButton button,
                                        Qt::KeyboardModifiers modifiers) {
    // A right press counts as Enter in any step, so it also completes a selection.
    if (button == Qt::RightButton) {
        answerEnter();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    switch (m_ask) {
    case Ask::Point:
    case Ask::Distance:
    case Ask::Angle:
        answerPoint(m_plain ? world : adjusted(world, nullptr, nullptr));
        break;
    case Ask::Selection:
        // A press may settle the pick or window at once or only begin a gesture. Without a result,
        // the move and release handlers carry it on.
        if (const auto result = m_gesture.press(world, hitsPickable(world), modifiers & Qt::ShiftModifier))
            applySelection(*result);
        break;
    case Ask::Pick: {
        // The id is found under the lock, but onPick is called after the lock's scope ends. A miss
        // leaves m_ask at Pick, so the next click tries again.
        cad::ObjectId id = cad::kNoObject;
        {
            auto lock = m_context.drawingLock();
            const cad::Document *doc = m_context.document();
            const double tolerance = m_context.apertureRadius() * m_context.pixelSize();
            if (doc)
                id = selectionquery::pickPreferring(*doc, m_context.currentSpace(), world, tolerance, m_pickWanted);
        }
        if (id)
            onPick(id, world);
        else
            message(QStringLiteral("未选择对象。"));
        break;
    }
    default:
        break;
    }
}

void InteractiveCommand::pointerMoved(const QPointF &world, Qt::MouseButtons) {
    if (m_ask == Ask::Selection)
        m_gesture.move(world);
}

void InteractiveCommand::pointerReleased(const QPointF &world, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton || m_ask != Ask::Selection)
        return;
    // The drag threshold is 4 pixels converted to drawing units, so it feels the same at any zoom.
    if (const auto result =
            m_gesture.release(world, kDragPixels * m_context.pixelSize(), modifiers & Qt::ShiftModifier))
        applySelection(*result);
}

CommandPreview InteractiveCommand::preview(const QPointF &world) const {
    CommandPreview out;
    switch (m_ask) {
    case Ask::Point:
    case Ask::Distance:
    case Ask::Angle: {
        // Takes the same route as a click, so the preview sits where the click would land. A plain
        // step leaves hasSnap false and no marker is reported.
        const QPointF point = m_plain ? world : adjusted(world, &out.snap, &out.hasSnap);
        // Once the first corner is known the box is drawn here, and previewAt is not asked.
        if (m_corners && m_corners->first)
            out.entities = {makeEntity(drawgeometry::rectangle(*m_corners->first, point))};
        else
            out.entities = previewAt(point);
        break;
    }
    case Ask::Selection:
        out.hasBand = m_gesture.hasBand();
        out.band = m_gesture.band();
        out.crossing = m_gesture.bandIsCrossing();
        break;
    default:
        break;
    }
    return out;
}

// ---------------------------------------------------------------- changes

// The drawing, with this command's undo step open (the caller holds the lock). Nothing once
// another drawing has replaced the one the command started on.
cad::Document *InteractiveCommand::changing() {
    // The undo group opens with the first change, so a command that is cancelled before changing
    // anything opens none. Later changes join the same group.
    cad::Document *doc = m_context.drawingGeneration() == m_startGeneration ? m_context.document() : nullptr;
    if (doc && !m_groupOpen) {
        doc->beginGroup(name());
        m_groupOpen = true;
    }
    return doc;
}

cad::Entity InteractiveCommand::makeEntity(const cad::EntityGeom &geom) const {
    cad::Entity e;
    e.geom = geom;
    auto lock = m_context.drawingLock();
    const cad::Document *doc = m_context.document();
    // Without a drawing there are no current settings to read, so the entity carries its geometry
    // and default properties.
    if (!doc)
        return e;
    cad::EntityProps &props = e.props.edit();
    props.layer = doc->currentLayer();
    props.color = doc->currentColor();
    props.linetype = doc->variable(QStringLiteral("CELTYPE")).toString();
    props.lineweight = doc->variable(QStringLiteral("CELWEIGHT")).toInt();
    return e;
}

cad::ObjectId InteractiveCommand::addEntity(const cad::Entity &entity) {
    // The lock is taken before changing() and held through the edit, so the generation check and
    // the change belong together.
    auto lock = m_context.drawingLock();
    cad::Document *doc = changing();
    if (!doc)
        return cad::kNoObject;
    cad::ObjectId id = cad::kNoObject;
    const cad::Status status = doc->addEntity(m_context.currentSpace(), entity, &id);
    if (!status) {
        // A refused entity is reported but the undo group stays open, so earlier changes remain
        // and the command can go on.
        fail(status.message);
        return cad::kNoObject;
    }
    return id;
}

bool InteractiveCommand::replaceEntity(cad::ObjectId id, const cad::Entity &value) {
    auto lock = m_context.drawingLock();
    cad::Document *doc = changing();
    if (!doc)
        return false;
    // The value is passed whole, so callers start from a copy of the existing entity if its layer
    // or colour should stay.
    const cad::Status status = doc->setEntity(id, value);
    if (!status)
        fail(status.message);
    return status.ok;
}

bool InteractiveCommand::eraseEntity(cad::ObjectId id) {
    auto lock = m_context.drawingLock();
    cad::Document *doc = changing();
    if (!doc)
        return false;
    const cad::Status status = doc->eraseEntity(id);
    if (!status)
        fail(status.message);
    return status.ok;
}

bool InteractiveCommand::changeDrawing(const std::function<cad::Status(cad::Document &)> &work) {
    auto lock = m_context.drawingLock();
    cad::Document *doc = changing();
    if (!doc)
        return false;
    // The callback runs with the lock held and the undo group open. If it fails partway, nothing
    // here takes back what it already did, so it should check before it changes.
    const cad::Status status = work(*doc);
    if (!status)
        fail(status.message);
    return status.ok;
}
