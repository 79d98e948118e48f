/*
 * Builds analytics records from events, profile changes and items and pushes them onto a
 * RecordQueue, which does the sending and staging. The static operations forward to the single
 * instance, so Init has to come first and calls before it or after Shutdown have no effect. Events
 * and profile changes run through BuildEventRecord, items through BuildItemRecord; both validate
 * first, then let "$time" and "$project" steer the record, and push last. The instance holds the
 * current distinct id and the common properties, which affect records built later, not those
 * already queued.
 */
#include "eventtracker.h"

#include "batchencoding.h"
#include "recordchecks.h"
#include "recordqueue.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace usage_analytics {

EventTracker *EventTracker::instance = nullptr;

namespace {
// The version also stands in resetCommonProperties and in CurlSession's user agent, so a change
// has to be made in all three places.
utils::ObjectNode libObject() {
    utils::ObjectNode lib;
    lib.PutString("$lib", "cpp");
    lib.PutString("$lib_version", "0.9");
    lib.PutString("$lib_method", "code");
    return lib;
}

// Leading zeros survive: 107 with count 2 gives "07". A value with fewer digits than count is
// returned whole, without padding.
std::string lastDigits(int64_t value, size_t count) {
    const std::string text = std::to_string(value);
    return text.size() > count ? text.substr(text.size() - count) : text;
}

// "$time" and "$project" steer the record instead of travelling as properties.
void takeTimeAndProject(utils::ObjectNode &properties, int64_t &time, std::string &project) {
    auto found = properties.values.find("$time");
    if (found != properties.values.end()) {
        // 12 seconds and 345 milliseconds give 12345.
        time = found->second.seconds * 1000 + found->second.millis;
        properties.values.erase(found);
    } else {
        time = nowMillis();
    }
    // Without "$project" the caller's string stays as it was; both callers pass an empty one and
    // then leave the field out.
    found = properties.values.find("$project");
    if (found != properties.values.end()) {
        project = found->second.text;
        properties.values.erase(found);
    }
}
} // namespace

int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t makeTrackId() {
    // The added 100, like the 1000 below, guarantees enough digits for lastDigits to cut, so each
    // random part has a fixed width.
    const int r1 = std::rand() % 99 + 100;
    const int r2 = std::rand() % 999 + 1000;
    const std::string digits = lastDigits(r1, 2) + lastDigits(r2, 3) + lastDigits(nowMillis(), 4);
    // For example 107, 1042 and a time ending in 0315 give "070420315", which is read as 70420315.
    // Base 10 is stated so that a leading zero does not matter.
    return std::strtoll(digits.c_str(), nullptr, 10);
}

EventTracker::EventTracker(const std::string &stagingPath, const std::string &serverUrl,
                           const std::string &distinctId, bool isLoginId, int capacity)
    : distinctId(distinctId), isLoginId(isLoginId), queue(new RecordQueue(serverUrl, stagingPath, capacity)) {
    resetCommonProperties();
}

// Defined here because unique_ptr needs the complete RecordQueue to delete it, and the header only
// declares that class.
EventTracker::~EventTracker() = default;

// Serves both the constructor and ClearCommonProperties, so clearing removes the caller's
// properties but keeps the library's own two.
void EventTracker::resetCommonProperties() {
    commonProperties.Clear();
    commonProperties.PutString("$lib", "cpp");
    commonProperties.PutString("$lib_version", "0.9");
}

bool EventTracker::Init(const std::string &stagingPath, const std::string &serverUrl,
                        const std::string &distinctId, bool isLoginId, int capacity) {
    // The id is checked before the instance, so an invalid id gives false even while a client
    // exists.
    if (!checkIdentifier("Distinct ID", distinctId))
        return false;
    if (instance)
        return true;
    instance = new EventTracker(stagingPath, serverUrl, distinctId, isLoginId, capacity);
    // Seeds the generator behind makeTrackId. It is the process-wide one, so other users of
    // std::rand are reseeded too.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return true;
}

void EventTracker::Shutdown() {
    // Deleting the client destroys its queue; the null pointer then turns the static operations
    // into no-ops and lets Init create a new client.
    delete instance;
    instance = nullptr;
}

void EventTracker::SetConsoleLog(bool enable) {
    if (instance)
        instance->queue->SetConsoleLog(enable);
}

void EventTracker::SetCommonProperties(const PropertiesNode &properties) {
    if (instance)
        instance->commonProperties.MergeFrom(properties);
}

void EventTracker::ClearCommonProperties() {
    if (instance)
        instance->resetCommonProperties();
}

void EventTracker::Track(const std::string &event, const PropertiesNode &properties) {
    // The result is dropped, so the caller is not told when validation rejects the event.
    if (instance)
        instance->BuildEventRecord("track", event, properties, instance->distinctId, std::string());
}

void EventTracker::Track(const std::string &event) {
    Track(event, PropertiesNode());
}

void EventTracker::SignUp(const std::string &loginId) {
    if (!instance)
        return;
    // The record ties the new id to the old one, so it has to be built before distinctId is
    // overwritten; afterwards both fields would hold loginId.
    instance->BuildEventRecord("track_signup", "$SignUp", PropertiesNode(), loginId, instance->distinctId);
    instance->distinctId = loginId;
    instance->isLoginId = true;
}

bool EventTracker::Flush() {
    // False can mean that there is no client as well as that SendAll reported failure.
    return instance && instance->queue->SendAll();
}

bool EventTracker::FlushBatch(uint64_t count, bool dropOnFailure) {
    return instance && instance->queue->SendBatch(count, dropOnFailure);
}

void EventTracker::ClearQueue() {
    if (instance)
        instance->queue->Clear();
}

void EventTracker::SetDistinctId(const std::string &id, bool isLoginId) {
    if (!instance)
        return;
    instance->distinctId = id;
    instance->isLoginId = isLoginId;
}

void EventTracker::TrackInstallation(const std::string &event, const PropertiesNode &properties) {
    if (!instance)
        return;
    PropertiesNode merged;
    // Put in first, so that the property is present even when the caller supplies none.
    merged.PutString("$ios_install_source", "");
    merged.MergeFrom(properties);
    instance->BuildEventRecord("track", event, merged, instance->distinctId, std::string());
}

// Profile types do not contain "track", so BuildEventRecord adds no common properties, checks no
// event name and writes no "event" field.
void EventTracker::queueProfile(const std::string &type, const PropertiesNode &properties) {
    if (instance)
        instance->BuildEventRecord(type, std::string(), properties, instance->distinctId, std::string());
}

void EventTracker::ProfileSet(const PropertiesNode &properties) {
    queueProfile("profile_set", properties);
}
// The single-value overloads wrap their value in a node with one entry and pass it to the node
// overload.
void EventTracker::ProfileSet(const std::string &key, const std::string &value) {
    PropertiesNode node;
    node.PutString(key, value);
    ProfileSet(node);
}
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and ranks above building a std::string. A null pointer counts as an empty
// string.
void EventTracker::ProfileSet(const std::string &key, const char *value) {
    ProfileSet(key, std::string(value ? value : ""));
}
void EventTracker::ProfileSet(const std::string &key, int value) {
    PropertiesNode node;
    node.PutInt(key, value);
    ProfileSet(node);
}
void EventTracker::ProfileSet(const std::string &key, double value) {
    PropertiesNode node;
    node.PutDouble(key, value);
    ProfileSet(node);
}
void EventTracker::ProfileSet(const std::string &key, bool value) {
    PropertiesNode node;
    node.PutBool(key, value);
    ProfileSet(node);
}

void EventTracker::ProfileSetOnce(const PropertiesNode &properties) {
    queueProfile("profile_set_once", properties);
}
void EventTracker::ProfileSetOnce(const std::string &key, const std::string &value) {
    PropertiesNode node;
    node.PutString(key, value);
    ProfileSetOnce(node);
}
// Keeps literals away from the bool overload, as in ProfileSet.
void EventTracker::ProfileSetOnce(const std::string &key, const char *value) {
    ProfileSetOnce(key, std::string(value ? value : ""));
}
void EventTracker::ProfileSetOnce(const std::string &key, int value) {
    PropertiesNode node;
    node.PutInt(key, value);
    ProfileSetOnce(node);
}
void EventTracker::ProfileSetOnce(const std::string &key, double value) {
    PropertiesNode node;
    node.PutDouble(key, value);
    ProfileSetOnce(node);
}
void EventTracker::ProfileSetOnce(const std::string &key, bool value) {
    PropertiesNode node;
    node.PutBool(key, value);
    ProfileSetOnce(node);
}

void EventTracker::ProfileIncrement(const PropertiesNode &properties) {
    queueProfile("profile_increment", properties);
}
void EventTracker::ProfileIncrement(const std::string &key, int value) {
    PropertiesNode node;
    node.PutInt(key, value);
    ProfileIncrement(node);
}

void EventTracker::ProfileAppend(const PropertiesNode &properties) {
    queueProfile("profile_append", properties);
}
void EventTracker::ProfileAppend(const std::string &key, const std::vector<std::string> &values) {
    PropertiesNode node;
    node.PutList(key, values);
    ProfileAppend(node);
}

void EventTracker::ItemSet(const std::string &itemType, const std::string &itemId,
                           const PropertiesNode &properties) {
    if (instance)
        instance->BuildItemRecord("item_set", itemType, itemId, properties);
}

void EventTracker::ItemDelete(const std::string &itemType, const std::string &itemId) {
    if (instance)
        instance->BuildItemRecord("item_delete", itemType, itemId, PropertiesNode());
}

void EventTracker::SetStagingEnabled(bool enable) {
    if (instance)
        instance->queue->SetStagingEnabled(enable);
}

void EventTracker::DumpToStagingFile() {
    if (instance)
        instance->queue->DumpToStagingFile();
}

void EventTracker::SetCookie(const std::string &cookie, bool urlEncode) {
    // The queue holds the cookie in the form chosen here: "a b" is kept as "a%20b" when urlEncode
    // is set.
    if (instance)
        instance->queue->SetCookie(urlEncode ? percentEncode(cookie) : cookie);
}

std::string EventTracker::GetCookie(bool urlDecode) {
    if (!instance)
        return std::string();
    const std::string cookie = instance->queue->Cookie();
    // Decoding suits a cookie that was stored encoded; in one stored as given, a "+" would come
    // back as a blank.
    return urlDecode ? percentDecode(cookie) : cookie;
}

bool EventTracker::BuildEventRecord(const std::string &type, const std::string &event,
                                    const PropertiesNode &properties, const std::string &distinctId,
                                    const std::string &previousId) {
    if (!checkProperties(properties))
        return false;
    if (type == "track" && !checkKeyName("Event Name", event))
        return false;
    if (type == "track_signup" && !checkIdentifier("Original ID", previousId))
        return false;

    utils::ObjectNode merged;
    // Matches both "track" and "track_signup", the two types that carry the common properties.
    if (type.find("track") != std::string::npos)
        merged.MergeFrom(commonProperties);
    merged.MergeFrom(properties);

    int64_t time = 0;
    std::string project;
    // Works on the merged set, so a "$time" or "$project" among the common properties steers
    // events too. It has to run before merged goes into the record, or both would also travel as
    // properties.
    takeTimeAndProject(merged, time, project);
    // Written only when true; for other ids the property is not added.
    if (isLoginId)
        merged.PutBool("$is_login_id", true);

    utils::ObjectNode record;
    record.PutString("type", type);
    record.PutInt64("time", time);
    record.PutString("distinct_id", distinctId);
    record.PutObject("properties", merged);
    record.PutObject("lib", libObject());
    record.PutInt64("_track_id", makeTrackId());
    if (!project.empty())
        record.PutString("project", project);
    if (type == "track") {
        record.PutString("event", event);
    } else if (type == "track_signup") {
        record.PutString("event", event);
        record.PutString("original_id", previousId);
    }
    queue->Push(record);
    return true;
}

// An item is identified by its type and id, so its record carries no distinct id, track id or
// common properties.
bool EventTracker::BuildItemRecord(const std::string &type, const std::string &itemType,
                                   const std::string &itemId, const PropertiesNode &properties) {
    utils::ObjectNode merged;
    // For any other type the properties are neither checked nor used, so a delete is stamped with
    // the current time.
    if (type == "item_set") {
        if (!checkProperties(properties))
            return false;
        merged.MergeFrom(properties);
    }
    if (!checkKeyName("Item Type", itemType) || !checkIdentifier("Item Id", itemId))
        return false;

    int64_t time = 0;
    std::string project;
    takeTimeAndProject(merged, time, project);

    utils::ObjectNode record;
    record.PutString("type", type);
    record.PutInt64("time", time);
    // Tested after "$time" and "$project" were taken out: an item given only those two has no
    // "properties" field, whereas an event record has one even when it is empty.
    if (!merged.values.empty())
        record.PutObject("properties", merged);
    record.PutObject("lib", libObject());
    if (!project.empty())
        record.PutString("project", project);
    record.PutString("item_type", itemType);
    record.PutString("item_id", itemId);
    queue->Push(record);
    return true;
}

} // namespace usage_analytics
