#pragma once

#include <QString>

#include <map>
#include <string>

// The collector's address. Built in from the CMake setting TW_ANALYTICS_SERVER_URL; the
// environment variable TARNWICK_ANALYTICS_URL, when set at start-up, takes its place.
extern std::string g_analyticsServerUrl;

// The program's usage events. Each call runs one whole life of the analytics client: record,
// post what is queued (about 3.5 s at most, however much waits), and leave what was not delivered in the
// staging file for the next call. Nothing is reported to the caller.
void trackStartEvent(const std::string &userId, const std::string &eventName, bool isStart, bool isSuccess);
void trackUseTimeEvent(const std::string &userId, const std::string &eventName, int minutes,
                       const std::string &channel, const std::string &userName);
void trackLoginEvent(const std::string &loginId, const std::string &eventNameText,
                     const std::map<std::string, std::string> &extraProperties);

// Where the staging file lives: "staging_file" in the program folder, or in the user's data
// folder (…/TarnwickCAD) when the program folder cannot be written.
std::string analyticsStagingPath();
// The hardware address of the first interface that is up, running and not loopback; "" if none.
QString macAddressId();
std::string toUtf8FromLocal(const std::string &text);
std::wstring localToWide(const std::string &text);
std::string wideToUtf8(const std::wstring &text);
std::string randomIdText();
