#pragma once

// Names and short texts that a drawing repeats (layer, linetype and style names, block names, room
// labels) shared as one copy while a file is read: each entity would otherwise hold its own copy of
// the same characters. Bounded, so that a drawing of unique texts costs only the table's first entries.

#include <QSet>
#include <QString>

namespace cad {

class DxfSharedStrings {
  public:
    // `text` becomes the copy seen first when an equal one was seen before.
    void share(QString &text) {
        if (text.size() > kLongest || text.isEmpty())
            return;
        const auto it = m_seen.constFind(text);
        if (it != m_seen.cend())
            text = *it;
        else if (m_seen.size() < kMost)
            m_seen.insert(text);
    }

  private:
    static constexpr int kLongest = 64;     // characters
    static constexpr int kMost = 1 << 16; // distinct strings kept
    QSet<QString> m_seen;
};

} // namespace cad
