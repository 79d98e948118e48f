// U (also typed as UNDO) and Redo: one command's changes at a time.
#include "commanddispatcher.h"
#include "document.h"
#include "drawcommands.h"

namespace {

class UndoRedoCommand : public Command {
  public:
    UndoRedoCommand(const QString &name, bool redo, CommandContext &context)
        : Command(name), m_redo(redo), m_context(context) {}

    void start() override {
        // Held to the end of start(), so the step and the names in the message belong to the same
        // state of the document.
        auto lock = m_context.drawingLock();
        cad::Document *doc = m_context.document();
        // Read before the step, because after undo() the name would be that of the command before
        // it. A redone command is the newest one to undo, so its name is read after redo()
        // instead.
        const QString undone = doc ? doc->undoName() : QString();
        // The step itself runs inside this condition. The null test comes first, so a missing
        // document gets the same message as an empty history.
        if (!doc || !(m_redo ? doc->redo() : doc->undo()))
            m_context.message(m_redo ? QStringLiteral("没有可重做的操作。")
                                     : QStringLiteral("没有可放弃的操作。"));
        else
            m_context.message(m_redo ? QStringLiteral("重做: %1").arg(doc->undoName())
                                     : QStringLiteral("放弃: %1").arg(undone));
        finish();
    }

  private:
    bool m_redo;
    CommandContext &m_context;
};

} // namespace

void registerUndoCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("U"), [](CommandContext &c) {
        return std::make_unique<UndoRedoCommand>(QStringLiteral("U"), false, c);
    });
    dispatcher.registerCommand(QStringLiteral("Redo"), [](CommandContext &c) {
        return std::make_unique<UndoRedoCommand>(QStringLiteral("Redo"), true, c);
    });
}
