#pragma once

#include <string>

namespace usage_analytics {

class PropertiesNode;

// Validation of what goes into a record. Each writes its message on stderr and returns false
// when the check fails; `what` names the subject in the message ("Event Name", "Distinct ID").

// 1 to 100 bytes; the first one of A-Z a-z _ $, the others of A-Z a-z 0-9 _ $.
bool checkKeyName(const std::string &what, const std::string &name);
// 1 to 255 bytes.
bool checkIdentifier(const std::string &what, const std::string &id);
// Every key a valid name; "$time" must be a date-time and "$project" a string.
bool checkProperties(const PropertiesNode &properties);

} // namespace usage_analytics
