#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace usage_analytics {

// A staging line longer than this is not a record this client wrote; it is skipped unread.
constexpr size_t kMaxStagingLineBytes = 1024 * 1024;

// The record lines of a staging file, oldest first: lines that hold one JSON object (a carriage
// return before the line feed does not count); any other line is dropped. Keeps only the newest `maxLines`.
// A missing file gives no lines; `readable` turns false when the file exists but cannot be read.
std::vector<std::string> readStagingLines(const std::string &path, size_t maxLines, bool *readable = nullptr);

// Replaces the staging file by these records, one per line, through the checked writer, so a
// crash or a full disk at any moment leaves either the old or the new file whole. On any error
// the old file stays as it was and the result is false.
bool writeStagingFile(const std::string &path, const std::deque<std::string> &records);

} // namespace usage_analytics
