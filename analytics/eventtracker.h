#pragma once

#include "objectnode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace usage_analytics {

class RecordQueue;

// The analytics client: one per process at most, reached through static operations that do
// nothing while no client exists. Turns events into JSON records, queues them, posts them.
class EventTracker {
  public:
    // Creates the client; false (with a message) when the distinct id is not 1 to 255 bytes.
    // While a client exists it returns true and changes nothing.
    static bool Init(const std::string &stagingPath, const std::string &serverUrl,
                     const std::string &distinctId, bool isLoginId, int capacity);
    static void SetConsoleLog(bool enable);
    static void SetCommonProperties(const PropertiesNode &properties);
    static void Track(const std::string &event, const PropertiesNode &properties);
    static void Track(const std::string &event);
    static void SignUp(const std::string &loginId);
    // Posts the queued records, all batches within about 3.5 s in all (RecordQueue::SendAll).
    static bool Flush();
    // Destroys the client; every unsent record is left in the staging file.
    static void Shutdown();

    static bool FlushBatch(uint64_t count, bool dropOnFailure);
    static void ClearQueue();
    static void ClearCommonProperties();
    static void SetDistinctId(const std::string &id, bool isLoginId);
    static void TrackInstallation(const std::string &event, const PropertiesNode &properties);
    static void ProfileSet(const PropertiesNode &properties);
    static void ProfileSet(const std::string &key, const std::string &value);
    static void ProfileSet(const std::string &key, const char *value);
    static void ProfileSet(const std::string &key, int value);
    static void ProfileSet(const std::string &key, double value);
    static void ProfileSet(const std::string &key, bool value);
    static void ProfileSetOnce(const PropertiesNode &properties);
    static void ProfileSetOnce(const std::string &key, const std::string &value);
    static void ProfileSetOnce(const std::string &key, const char *value);
    static void ProfileSetOnce(const std::string &key, int value);
    static void ProfileSetOnce(const std::string &key, double value);
    static void ProfileSetOnce(const std::string &key, bool value);
    static void ProfileIncrement(const PropertiesNode &properties);
    static void ProfileIncrement(const std::string &key, int value);
    static void ProfileAppend(const PropertiesNode &properties);
    static void ProfileAppend(const std::string &key, const std::vector<std::string> &values);
    static void ItemSet(const std::string &itemType, const std::string &itemId,
                        const PropertiesNode &properties);
    static void ItemDelete(const std::string &itemType, const std::string &itemId);
    static void SetStagingEnabled(bool enable);
    static void DumpToStagingFile();
    static void SetCookie(const std::string &cookie, bool urlEncode);
    static std::string GetCookie(bool urlDecode);

    // Build, validate and queue one record; false (nothing queued) when validation fails.
    bool BuildEventRecord(const std::string &type, const std::string &event, const PropertiesNode &properties,
                          const std::string &distinctId, const std::string &previousId);
    bool BuildItemRecord(const std::string &type, const std::string &itemType, const std::string &itemId,
                         const PropertiesNode &properties);

    EventTracker(const EventTracker &) = delete;
    EventTracker &operator=(const EventTracker &) = delete;

  private:
    EventTracker(const std::string &stagingPath, const std::string &serverUrl, const std::string &distinctId,
                 bool isLoginId, int capacity);
    ~EventTracker();
    void resetCommonProperties();
    static void queueProfile(const std::string &type, const PropertiesNode &properties);

    static EventTracker *instance;

    PropertiesNode commonProperties;
    std::string distinctId;
    bool isLoginId;
    std::unique_ptr<RecordQueue> queue;
};

// Milliseconds since 1970-01-01 00:00 UTC by the wall clock.
int64_t nowMillis();
// Two random digits, three random digits and the last four digits of nowMillis() as one number
// (0 to 989989999).
int64_t makeTrackId();

} // namespace usage_analytics
