#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace usage_analytics {

namespace utils {
class ObjectNode;
}
class BatchSender;

// The client's finished records as JSON lines, oldest first, bounded by `capacity`, posted in
// batches and carried over to the next client through the staging file.
//
// The staging file is never emptied ahead of a delivery: once this queue has taken in the
// file's lines, the file is rewritten whole (atomically) with every queued record before each
// post, after each post and at close. A crash or kill at any moment therefore loses nothing
// that was queued before the post began; a batch that reached the collector just before a
// kill is sent again by the next client (delivery is at least once).
class RecordQueue {
  public:
    RecordQueue(const std::string &serverUrl, const std::string &stagingPath, int capacity);
    ~RecordQueue();
    RecordQueue(const RecordQueue &) = delete;
    RecordQueue &operator=(const RecordQueue &) = delete;

    void Push(const utils::ObjectNode &record);
    // Posts up to `count` of the oldest records as one batch, waiting at most `timeoutMillis` for
    // the collector; true when delivered (or nothing to send). A failed batch goes back to the
    // front as far as the capacity allows, unless `dropOnFailure`.
    bool SendBatch(uint64_t count, bool dropOnFailure, long timeoutMillis = 3000);
    // Posts everything in batches of 30 within one deadline for the whole call, however many
    // batches wait (the program's exit waits for it); false at the first failed batch or when the
    // time is up, and what was not delivered stays queued.
    bool SendAll(long budgetMillis = kSendAllBudgetMillis);

    static constexpr long kSendAllBudgetMillis = 3500;

    void SetConsoleLog(bool enable);
    void SetStagingEnabled(bool enable);
    void SetCookie(const std::string &value);
    std::string Cookie() const;

    // Takes the staging file's records in ahead of this life's, once (see the class comment).
    void LoadStagingFile();
    // Makes the staging file hold exactly the queued records.
    void SaveAll();
    // Empties the staging file.
    void TruncateStagingFile();
    void Clear();
    // With staging enabled: moves every queued record into the staging file.
    void DumpToStagingFile();
    void Close();

    // A copy of the queued records, oldest first.
    std::deque<std::string> Records() const;

  private:
    void persistLocked();
    void changedLocked() { fileInSync = false; }

    std::string cookie;
    bool consoleLog = false;
    mutable std::recursive_mutex recordsLock; // records, needLoad, the staging file
    std::mutex sendingLock;                   // one whole batch send
    std::deque<std::string> records;
    std::string stagingPath;
    int capacity;
    bool needLoad = true; // the file may hold records that are not in `records`
    bool stagingEnabled = false;
    bool fileInSync = false;  // the file holds exactly `records`
    bool fileReadable = true; // an unreadable file is never overwritten
    bool closed = false;
    std::unique_ptr<BatchSender> sender;
};

} // namespace usage_analytics
