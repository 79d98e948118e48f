/*
 * Reads queued records back from a text file and writes them out again. Reading splits the bytes
 * into lines and passes each to keep, which filters with isRecordLine and holds a window of the
 * newest; writing builds the whole content in memory and replaces the file in one call.
 */
#include "stagingfile.h"

#include "checkedfilewriter.h"

#include <QJsonDocument>
#include <QString>

#include <cerrno>
#include <cstdio>

namespace usage_analytics {

namespace {
// A record is one JSON object on its line; anything else (a torn or foreign line) would make the
// collector refuse every batch it travels in, so it is dropped here.
bool isRecordLine(std::string &line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line.front() != '{' || line.back() != '}')
        return false;
    // fromRawData does not copy, so line must stay unchanged while it is parsed.
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), static_cast<int>(line.size())), &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

void keep(std::vector<std::string> &lines, std::string &line, size_t maxLines) {
    // The zero test also guards the erase below: with maxLines 0 an empty list would already count
    // as full, and erasing its begin is undefined. With maxLines 2, records A, B, C leave B, C.
    if (maxLines == 0 || !isRecordLine(line))
        return;
    if (lines.size() == maxLines)
        lines.erase(lines.begin());
    lines.push_back(std::move(line));
}
} // namespace

std::vector<std::string> readStagingLines(const std::string &path, size_t maxLines, bool *readable) {
    std::vector<std::string> lines;
    if (readable)
        *readable = true;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A missing file must still count as readable, because persistLocked in RecordQueue skips
        // the rewrite while the flag is false and so would not create it.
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
                // keep may have moved from line or refused it, so it is emptied either way before
                // the next one.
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
    QByteArray bytes;
    for (const std::string &record : records) {
        bytes.append(record.data(), static_cast<int>(record.size()));
        bytes += '\n';
    }
    // Owner-only, as the records name the user.
    return tw::writeFileChecked(QString::fromStdString(path), bytes, 0600).ok;
}

} // namespace usage_analytics
