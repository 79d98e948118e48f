#pragma once

#include <QtGlobal>

// A tab's close button is handled at most once per whole second, so a double click does not
// close two tabs; a request in the window's first second is ignored as well. A clock that went
// back starts afresh instead of blocking the buttons until it catches up.
class TabCloseDebounce {
  public:
    explicit TabCloseDebounce(qint64 createdSecond) : m_last(createdSecond) {}

    bool admits(qint64 nowSecond) const { return nowSecond != m_last; }
    void handled(qint64 nowSecond) { m_last = nowSecond; }

  private:
    qint64 m_last;
};
