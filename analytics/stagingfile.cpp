#include "stagingfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace usage_analytics {

namespace {
bool isRecordLine(std::string &line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return !line.empty() && line.front() == '{' && line.back() == '}';
}

void keep(std::vector<std::string> &lines, std::string &line, size_t maxLines) {
    if (maxLines == 0 || !isRecordLine(line))
        return;
    if (lines.size() == maxLines)
        lines.erase(lines.begin());
    lines.push_back(std::move(line));
}

bool writeAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

std::vector<std::string> readStagingLines(const std::string &path, size_t maxLines, bool *readable) {
    std::vector<std::string> lines;
    if (readable)
        *readable = true;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (readable && errno != ENOENT)
            *readable = false;
        return lines;
    }
    std::string line;
    bool overlong = false;
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (!overlong)
                    keep(lines, line, maxLines);
                line.clear();
                overlong = false;
            } else if (!overlong) {
                if (line.size() >= kMaxStagingLineBytes) {
                    overlong = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line += c;
                }
            }
        }
    }
    if (!overlong)
        keep(lines, line, maxLines); // a last line without its line end
    if (std::ferror(file) && readable)
        *readable = false;
    std::fclose(file);
    return lines;
}

bool writeStagingFile(const std::string &path, const std::deque<std::string> &records) {
    std::string bytes;
    for (const std::string &record : records) {
        bytes += record;
        bytes += '\n';
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace usage_analytics
