#include "dxfparserfeed.h"

#include "dxfcheckedstream.h"

#include <cstring>
#include <string_view>

namespace cad {

namespace {

// What dxflib is told of an object it does not read: a name it knows nothing about.
constexpr const char *kObjectReadElsewhere = "*";

bool isRealCode(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
           (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
}

bool isBlank(const std::string &value) {
    return value.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

DxfParserFeed::DxfParserFeed(DxfCheckedStream &groups, DxfGroupSink &sink) : m_groups(groups), m_sink(sink) {
    cookie_io_functions_t io{};
    io.read = &DxfParserFeed::readCookie;
    m_file = fopencookie(this, "r", io);
}

DxfParserFeed::~DxfParserFeed() {
    if (m_file)
        fclose(m_file);
}

bool DxfParserFeed::refill() {
    m_served = 0;
    int code = 0;
    while (m_groups.next(&code, &m_value)) {
        if (code == 999)
            continue; // a comment: nobody keeps it, so nobody holds it
        m_sink.takeGroup(code, m_value);
        if (code == 0)
            m_parserReads = m_sink.parserReadsCurrent();
        else if (!m_parserReads)
            continue;
        std::string_view served = m_value;
        if (code == 0 && !m_parserReads)
            served = kObjectReadElsewhere;
        else if (isRealCode(code) && isBlank(m_value))
            served = "0"; // dxflib reads an uninitialised number for a blank one; the kept groups keep it
        m_lines.assign(std::to_string(code));
        m_lines.push_back('\n');
        m_lines.append(served);
        m_lines.push_back('\n');
        return true;
    }
    m_lines.clear();
    return false;
}

ssize_t DxfParserFeed::readCookie(void *cookie, char *buffer, size_t size) {
    auto *feed = static_cast<DxfParserFeed *>(cookie);
    if (feed->m_served == feed->m_lines.size() && !feed->refill())
        return 0;
    // Up to the end of the current line only.
    const char *begin = feed->m_lines.data() + feed->m_served;
    const size_t left = feed->m_lines.size() - feed->m_served;
    const void *newline = std::memchr(begin, '\n', left);
    size_t n = newline ? size_t(static_cast<const char *>(newline) - begin) + 1 : left;
    n = std::min(n, size);
    std::memcpy(buffer, begin, n);
    feed->m_served += n;
    return ssize_t(n);
}

} // namespace cad
