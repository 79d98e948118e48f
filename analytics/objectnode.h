#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace usage_analytics {
namespace utils {

class ObjectNode;

// One tagged property value. Every member exists whatever the tag; only the tag's own payload
// is meaningful.
class ObjectValue {
  public:
    enum Type { NUMBER = 0, INT = 1, STRING = 2, LIST = 3, DATETIME = 4, BOOL = 5, OBJECT = 6 };

    explicit ObjectValue(double value);
    explicit ObjectValue(int64_t value);
    explicit ObjectValue(const std::string &value);
    explicit ObjectValue(const std::vector<std::string> &value);
    ObjectValue(int64_t seconds, int millis);
    explicit ObjectValue(bool value);
    explicit ObjectValue(const ObjectNode &value);

    void AppendJson(std::string &out) const;

    int type;
    double number = 0;
    int64_t integer = 0;
    bool boolean = false;
    int64_t seconds = 0;
    int millis = 0;
    std::string text;
    std::vector<std::string> list;
    // A frozen copy of the node that was put: later changes to the source never show here.
    std::shared_ptr<const ObjectNode> object;
};

// Text keys to tagged values, kept in byte order of the keys, which is also their JSON order.
class ObjectNode {
  public:
    virtual ~ObjectNode() = default;

    void PutInt(const std::string &key, int value);
    void PutInt64(const std::string &key, int64_t value);
    void PutDouble(const std::string &key, double value);
    // Refuses (with a message on stderr) values over 8192 bytes and values that are not UTF-8.
    void PutString(const std::string &key, const std::string &value);
    void PutString(const std::string &key, const char *value);
    void PutStringUnchecked(const std::string &key, const std::string &value);
    void PutBool(const std::string &key, bool value);
    void PutList(const std::string &key, const std::vector<std::string> &value);
    void PutDateTime(const std::string &key, int64_t seconds, int millis);
    virtual void PutObject(const std::string &key, const ObjectNode &value);

    // Copies every entry of `other`; its values win over ours.
    void MergeFrom(const ObjectNode &other);
    void Clear();

    std::string ToJson() const;
    void AppendJson(std::string &out) const;

    std::map<std::string, ObjectValue> values;

  private:
    void put(const std::string &key, ObjectValue value);
};

// True for exactly the well-formed UTF-8 of form input: printable ASCII, tab, LF, CR and the
// multi-byte sequences without overlongs, surrogates or code points above U+10FFFF.
bool isUtf8(const std::string &text);

} // namespace utils

// Event properties: a node that can never hold a nested object.
class PropertiesNode : public utils::ObjectNode {
  public:
    void PutObject(const std::string &key, const utils::ObjectNode &value) override;
};

} // namespace usage_analytics
