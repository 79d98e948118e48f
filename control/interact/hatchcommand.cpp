/*
 * Runs the interactive hatch command: settings are chosen first, then boundary loops are gathered
 * from picked points or selected objects, and Enter or a selection turns them into one hatch
 * entity. The loops build up over several picks, and the preview and the final entity are made by
 * the same function. Each run starts from the settings last accepted in the chooser, which the
 * command objects share.
 */
#include "hatchcommand.h"

#include "commanddispatcher.h"
#include "document.h"
#include "hatchboundary.h"
#include "interactivecommand.h"

#include <memory>

namespace {

struct HatchChoice {
    cad::HatchOptions options;
    HatchBoundaryMode mode = HatchBoundaryMode::PickPoints;
};

class HatchCommand : public InteractiveCommand {
  public:
    HatchCommand(CommandContext &context, HatchChooser chooser, std::shared_ptr<HatchChoice> last)
        : InteractiveCommand(QStringLiteral("Vx_Hatch"), context), m_chooser(std::move(chooser)),
          m_last(std::move(last)), m_choice(*m_last) {}
    // Tells a choose() still waiting for its dialog that the object is gone.
    ~HatchCommand() override { *m_alive = false; }

    void start() override {
        // When choose() returns false the command has finished or no longer exists, so nothing may
        // follow.
        if (choose())
            askBoundary();
    }

  protected:
    void onPoint(const QPointF &point) override {
        cad::HatchBoundary found;
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            for (const QVector<QPointF> &outline : qAsConst(m_outlines)) {
                // A point inside an outline already taken is refused, so the same area does not
                // add its loops twice.
                if (cad::outlineContains(outline, point)) {
                    message(QStringLiteral("已选定此区域。"));
                    return askBoundary();
                }
            }
            if (doc)
                found = cad::boundaryAround(*doc, context().currentSpace(), point, m_choice.options.islandStyle);
        }
        if (found.loops.isEmpty()) {
            fail(found.error);
            return askBoundary();
        }
        message(found.loops.size() > 1 ? QStringLiteral("找到边界和 %1 个孤岛。").arg(found.loops.size() - 1)
                                       : QStringLiteral("找到边界。"));
        // Loops go into the hatch; the outline is kept only to recognise later picks in the same
        // area.
        m_loops += found.loops;
        m_outlines.append(found.outline);
        askBoundary();
    }
    // S and K change the mode for this run alone; the shared settings are written only when the
    // chooser is accepted.
    void onKeyword(const QString &key) override {
        if (key == QLatin1String("S"))
            m_choice.mode = HatchBoundaryMode::SelectObjects;
        else if (key == QLatin1String("K"))
            m_choice.mode = HatchBoundaryMode::PickPoints;
        else if (key == QLatin1String("T") && !choose())
            return;
        askBoundary();
    }
    // A selection ends the command, even an empty or unusable one: loops picked earlier are still
    // hatched by commit().
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        if (!ids.isEmpty()) {
            int refused = 0;
            cad::HatchBoundary found;
            {
                auto lock = context().drawingLock();
                if (const cad::Document *doc = context().document())
                    found = cad::boundaryOfObjects(*doc, ids, m_choice.options.islandStyle, &refused);
            }
            if (refused > 0)
                message(QStringLiteral("%1 个对象不闭合，不能作为边界。").arg(refused));
            if (found.loops.isEmpty())
                fail(found.error);
            m_loops += found.loops;
        }
        commit();
    }
    void onEnter() override { commit(); }
    // The cursor position does not matter, because the preview shows just the loops gathered so
    // far.
    QVector<cad::Entity> previewAt(const QPointF &) const override {
        if (m_loops.isEmpty())
            return {};
        return {makeEntity(hatch())};
    }

  private:
    // The dialog; false when the user cancelled (the command has finished then) or the command ended
    // while it showed (then nothing of this object may be touched).
    bool choose() {
        if (!m_chooser)
            return true;
        // A local copy of the pointer keeps the flag readable after the command has been
        // destroyed, when m_alive itself is gone.
        const std::shared_ptr<bool> alive = m_alive;
        // The chooser edits a copy, so cancelling or entering an invalid pattern or scale leaves
        // both the run's and the shared settings as they were.
        HatchChoice choice = m_choice;
        const bool accepted = m_chooser(choice.options, choice.mode);
        if (!*alive)
            return false;
        if (!accepted) {
            finish();
            return false;
        }
        // Written as a negated comparison so that a scale that is not a number is refused along
        // with zero and negative ones.
        if (!cad::findHatchPattern(choice.options.pattern) || !(choice.options.scale > 0)) {
            fail(QStringLiteral("图案“%1”或比例无效。").arg(choice.options.pattern));
            finish();
            return false;
        }
        m_choice = choice;
        *m_last = choice;
        return true;
    }
    void askBoundary() {
        if (m_choice.mode == HatchBoundaryMode::SelectObjects)
            askSelection(QStringLiteral("选择对象或 [拾取内部点(K)/设置(T)]:"));
        else
            askPlainPoint(QStringLiteral("拾取内部点或 [选择对象(S)/设置(T)]:"));
    }
    cad::HatchGeom hatch() const {
        // Looked up again by name, with ANSI31 as the fallback: without a chooser the options have
        // not been through the check in choose().
        const cad::HatchPattern *pattern = cad::findHatchPattern(m_choice.options.pattern);
        bool metric = true;
        {
            auto lock = context().drawingLock();
            if (const cad::Document *doc = context().document())
                metric = doc->variable(QStringLiteral("MEASUREMENT")).toInt() != 0;
        }
        // The options in force now apply to the whole hatch, including loops picked before the
        // settings were changed.
        return cad::makeHatch(pattern ? *pattern : *cad::findHatchPattern(QStringLiteral("ANSI31")),
                              m_choice.options.scale, m_choice.options.angle, metric, m_choice.options.islandStyle,
                              m_loops);
    }
    void commit() {
        // With no loops the command ends without adding anything.
        if (!m_loops.isEmpty())
            addEntity(hatch());
        finish();
    }

    HatchChooser m_chooser;
    std::shared_ptr<HatchChoice> m_last;
    HatchChoice m_choice;
    // Shared rather than a plain bool so that it can outlive this object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QVector<cad::HatchLoop> m_loops;
    QVector<QVector<QPointF>> m_outlines;
};

} // namespace

void registerHatchCommand(CommandDispatcher &dispatcher, HatchChooser chooser) {
    // Created once per registration and captured by the factory, so accepted settings carry over
    // from one run to the next.
    auto last = std::make_shared<HatchChoice>();
    dispatcher.registerCommand(QStringLiteral("Vx_Hatch"), [chooser, last](CommandContext &c) {
        return std::make_unique<HatchCommand>(c, chooser, last);
    });
}
