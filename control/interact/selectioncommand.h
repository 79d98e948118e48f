#pragma once

#include "modifycommand.h"

// A command done in one go on the objects selected: the selection ends it, and `apply` acts on
// them unless there are none.
class SelectionCommand : public ModifyCommand {
  public:
    using ModifyCommand::ModifyCommand;

    void start() override { askObjects(); }

  protected:
    virtual void apply(const QVector<cad::ObjectId> &ids) = 0;

    void onSelection(const QVector<cad::ObjectId> &ids) final {
        finish(); // first, so that every way out of `apply` ends the command
        if (!ids.isEmpty())
            apply(ids);
    }
};
