// Vx_CutClip, Vx_CopyClip and Vx_PasteClip, over the engine's clipboard (shared by the controls
// of the process).
#include "commanddispatcher.h"
#include "document.h"
#include "engineclipboard.h"
#include "entitytransform.h"
#include "selectioncommand.h"

namespace {

// The selection to the clipboard, with the lower left corner of its extents as the base point;
// a cut erases it too. A copy leaves the selection as it was.
class ClipCommand : public SelectionCommand {
  public:
    ClipCommand(const QString &name, bool cut, CommandContext &context)
        : SelectionCommand(name, context), m_cut(cut) {}

  protected:
    void apply(const QVector<cad::ObjectId> &ids) override {
        ClipboardContent content;
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = startedDocument();
            if (!doc)
                return;
            content = engineclipboard::capture(*doc, ids);
        }
        if (content.isEmpty())
            return;
        engineclipboard::store(content);
        if (m_cut) {
            eraseEach(ids);
            clearPickFirst();
        } else {
            context().setPickFirst(ids);
        }
    }

  private:
    bool m_cut;
};

// Vx_PasteClip: the clipboard's objects placed with their base point at the insertion point. The
// records they name and the drawing lacks come along, in the same undo step.
class PasteCommand : public ModifyCommand {
  public:
    explicit PasteCommand(CommandContext &context) : ModifyCommand(QStringLiteral("Vx_PasteClip"), context) {}

    void start() override {
        m_content = engineclipboard::stored();
        if (m_content.isEmpty()) {
            message(QStringLiteral("剪贴板为空。"));
            return finish();
        }
        clearPickFirst();
        askPoint(QStringLiteral("指定插入点:"));
    }

  protected:
    void onPoint(const QPointF &point) override {
        finish();
        const cad::Transform2D place = cad::Transform2D::translation(point - m_content.basePoint);
        cad::Status status;
        {
            auto lock = context().drawingLock();
            cad::Document *doc = startedDocument();
            if (!doc)
                return;
            const quint64 revision = doc->revision();
            doc->beginGroup(name()); // the records and the objects added below: one step
            status = engineclipboard::addMissingRecords(*doc, m_content);
            if (status) {
                for (const cad::Entity &e : qAsConst(m_content.entities))
                    addEntity(cad::transformed(e, place));
            }
            doc->endGroup();
            if (!status && doc->revision() != revision)
                doc->undo(); // the records added before the failure
        }
        if (!status)
            message(status.message);
    }
    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        const cad::Transform2D place = cad::Transform2D::translation(point - m_content.basePoint);
        QVector<cad::Entity> out;
        out.reserve(m_content.entities.size());
        for (const cad::Entity &e : m_content.entities)
            out.append(cad::transformed(e, place));
        return out;
    }

  private:
    ClipboardContent m_content;
};

} // namespace

void registerClipboardCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("Vx_CutClip"), [](CommandContext &c) {
        return std::make_unique<ClipCommand>(QStringLiteral("Vx_CutClip"), true, c);
    });
    dispatcher.registerCommand(QStringLiteral("Vx_CopyClip"), [](CommandContext &c) {
        return std::make_unique<ClipCommand>(QStringLiteral("Vx_CopyClip"), false, c);
    });
    dispatcher.registerCommand(QStringLiteral("Vx_PasteClip"),
                               [](CommandContext &c) { return std::make_unique<PasteCommand>(c); });
}
