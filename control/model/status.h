#pragma once

// Typed outcome of a model write or a file operation: success, or a failure with a message that can
// be shown to the user. A refused write leaves the object unchanged.

#include <QString>

namespace cad {

struct Status {
    bool ok = true;
    QString message;

    static Status success() { return {}; }
    static Status failure(const QString &why) { return {false, why}; }
    explicit operator bool() const { return ok; }
};

} // namespace cad
