#include "recordqueue.h"

#include "batchsender.h"
#include "objectnode.h"
#include "stagingfile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <map>
#include <vector>

namespace usage_analytics {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
// Less time than this is not worth a post: it could only time out.
constexpr long kShortestPostMillis = 100;
} // namespace

RecordQueue::RecordQueue(const std::string &serverUrl, const std::string &stagingPath, int capacity)
    : stagingPath(stagingPath), capacity(capacity), sender(new BatchSender(serverUrl)) {}

RecordQueue::~RecordQueue() {
    Close();
}

void RecordQueue::SetConsoleLog(bool enable) {
    consoleLog = enable;
}
void RecordQueue::SetStagingEnabled(bool enable) {
    stagingEnabled = enable;
}

void RecordQueue::SetCookie(const std::string &value) {
    Lock lock(recordsLock);
    cookie = value;
}

std::string RecordQueue::Cookie() const {
    Lock lock(recordsLock);
    return cookie;
}

std::deque<std::string> RecordQueue::Records() const {
    Lock lock(recordsLock);
    return records;
}

void RecordQueue::Push(const utils::ObjectNode &record) {
    std::string text = record.ToJson();
    if (consoleLog)
        std::cout << "add record:" << text << std::endl;
    Lock lock(recordsLock);
    records.push_back(std::move(text));
    changedLocked();
    if (records.size() > static_cast<size_t>(std::max(capacity, 0))) {
        records.pop_front();
        if (consoleLog)
            std::cout << "record is full, delete record" << std::endl;
    }
}

void RecordQueue::LoadStagingFile() {
    Lock lock(recordsLock);
    // The file is rewritten with the whole queue once it has been read, so it only holds
    // records missing from the queue until the first read (or after a dump into it).
    if (!needLoad)
        return;
    const int room = capacity - static_cast<int>(records.size());
    if (room > 0) {
        const std::vector<std::string> lines =
            readStagingLines(stagingPath, static_cast<size_t>(room), &fileReadable);
        records.insert(records.begin(), lines.begin(), lines.end());
    }
    // When the queue is full the file's records make no room for themselves: the next rewrite
    // drops them, as a full queue drops its oldest records.
    changedLocked();
    needLoad = false;
}

void RecordQueue::persistLocked() {
    if (fileInSync || needLoad || !fileReadable)
        return;
    // On a write error the old file stays, and the next rewrite tries again.
    fileInSync = writeStagingFile(stagingPath, records);
}

void RecordQueue::SaveAll() {
    Lock lock(recordsLock);
    LoadStagingFile();
    persistLocked();
}

void RecordQueue::TruncateStagingFile() {
    Lock lock(recordsLock);
    if (writeStagingFile(stagingPath, {})) {
        needLoad = false;
        fileInSync = records.empty();
    }
}

void RecordQueue::Clear() {
    Lock lock(recordsLock);
    records.clear();
    TruncateStagingFile();
}

void RecordQueue::DumpToStagingFile() {
    if (!stagingEnabled)
        return;
    Lock lock(recordsLock);
    std::deque<std::string> all;
    if (needLoad) {
        const std::vector<std::string> earlier = readStagingLines(stagingPath, SIZE_MAX, &fileReadable);
        all.assign(earlier.begin(), earlier.end());
    }
    if (!fileReadable)
        return;
    all.insert(all.end(), records.begin(), records.end());
    if (!writeStagingFile(stagingPath, all))
        return; // the records stay queued rather than being lost
    records.clear();
    needLoad = true;
    fileInSync = false;
}

bool RecordQueue::SendBatch(uint64_t count, bool dropOnFailure, long timeoutMillis) {
    LoadStagingFile();
    std::lock_guard<std::mutex> sending(sendingLock);
    if (!sender)
        return false; // closed
    std::vector<std::string> batch;
    std::map<std::string, std::string> headers;
    {
        Lock lock(recordsLock);
        const size_t k = static_cast<size_t>(std::min<uint64_t>(count, records.size()));
        if (k == 0)
            return true;
        persistLocked(); // every record, this batch included, is on disk before the post
        batch.assign(std::make_move_iterator(records.begin()), std::make_move_iterator(records.begin() + k));
        records.erase(records.begin(), records.begin() + k);
        changedLocked();
        if (!cookie.empty())
            headers["Cookie"] = cookie;
    }

    std::string text = "[";
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i > 0)
            text += ',';
        text += batch[i];
    }
    text += ']';
    if (consoleLog)
        std::cout << "flush record : " << text << std::endl;

    const bool ok = sender->Send(text, headers, timeoutMillis);

    Lock lock(recordsLock);
    if (!ok && !dropOnFailure) {
        try {
            const int room = capacity - static_cast<int>(records.size());
            if (room > 0) {
                const size_t back = std::min(batch.size(), static_cast<size_t>(room));
                records.insert(records.begin(), batch.end() - back, batch.end());
            }
        } catch (const std::exception &error) {
            std::cerr << "Exception when flush failed: (" << error.what() << ") " << std::endl;
        } catch (...) {
        }
    }
    persistLocked();
    return ok;
}

bool RecordQueue::SendAll(long budgetMillis) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budgetMillis);
    LoadStagingFile();
    for (;;) {
        {
            Lock lock(recordsLock);
            if (records.empty())
                return true;
        }
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left < kShortestPostMillis)
            return false; // the rest waits in the staging file for the next life
        if (!SendBatch(30, false, std::min(left, BatchSender::kPostTimeoutMillis)))
            return false;
    }
}

void RecordQueue::Close() {
    Lock lock(recordsLock);
    if (closed)
        return;
    LoadStagingFile();
    persistLocked();
    sender.reset();
    closed = true;
}

} // namespace usage_analytics
