#pragma once

// The bridge between the checked groups and dxflib, which reads only through a C stream. Every group
// goes to the importer first; dxflib is then served, as text lines, the groups of the objects it
// reads and of every other object only its "0" group (under a name it does not know), so that it
// finishes the object before at the right moment. One line per read: dxflib never reads ahead of the
// group it is working on, so the importer and dxflib always look at the same object.

#include <cstdio>
#include <string>

namespace cad {

class DxfCheckedStream;

class DxfGroupSink {
  public:
    virtual ~DxfGroupSink() = default;
    virtual void takeGroup(int code, const std::string &value) = 0;
    // Whether dxflib needs the groups of the object whose "0" group came last.
    virtual bool parserReadsCurrent() const = 0;
};

class DxfParserFeed {
  public:
    DxfParserFeed(DxfCheckedStream &groups, DxfGroupSink &sink);
    ~DxfParserFeed();
    DxfParserFeed(const DxfParserFeed &) = delete;
    DxfParserFeed &operator=(const DxfParserFeed &) = delete;

    FILE *file() const { return m_file; } // null when the stream could not be made

  private:
    static ssize_t readCookie(void *cookie, char *buffer, size_t size);
    bool refill(); // the lines of the next group dxflib sees; false at the end

    DxfCheckedStream &m_groups;
    DxfGroupSink &m_sink;
    FILE *m_file = nullptr;
    std::string m_value;
    std::string m_lines; // lines not served yet
    size_t m_served = 0;
    bool m_parserReads = true;
};

} // namespace cad
