/*
 * Checks names, ids and properties for a record and stops at the first failure; checkProperties
 * runs checkKeyName on each key before its two type rules, and nothing is changed or repaired.
 */
#include "recordchecks.h"

#include "objectnode.h"

#include <iostream>

namespace usage_analytics {

namespace {
bool isLetterOrMark(char c) {
    // Fixed ASCII ranges, unlike isalpha, do not depend on the locale, and they refuse the bytes
    // of multi-byte characters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}
} // namespace

bool checkKeyName(const std::string &what, const std::string &name) {
    if (name.empty() || name.size() > 100) {
        std::cerr << "The " << what << " is empty or too long, max length is 100";
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A digit counts only after the first byte: a1 passes, while 1a fails at i = 0.
        if (!(isLetterOrMark(c) || (i > 0 && c >= '0' && c <= '9'))) {
            std::cerr << "The " << what << " need to be a valid variable name.";
            return false;
        }
    }
    return true;
}

bool checkIdentifier(const std::string &what, const std::string &id) {
    if (id.empty()) {
        std::cerr << "The " << what << " is empty." << std::endl;
        return false;
    }
    if (id.size() > 255) {
        std::cerr << "The " << what << " is too long, max length is 255." << std::endl;
        return false;
    }
    return true;
}

bool checkProperties(const PropertiesNode &properties) {
    for (const auto &entry : properties.values) {
        if (!checkKeyName("Property Key", entry.first))
            return false;
        // The type rules apply only when the key is present; properties without $time or $project
        // pass.
        if (entry.first == "$time" && entry.second.type != utils::ObjectValue::DATETIME) {
            std::cerr << "The property '$time' should be DateTime type.";
            return false;
        }
        if (entry.first == "$project" && entry.second.type != utils::ObjectValue::STRING) {
            std::cerr << "The property '$project' should be String type.";
            return false;
        }
    }
    return true;
}

} // namespace usage_analytics
