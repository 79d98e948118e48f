/*
 * Reports usage events to a collector, one tracker session per event. Each track function starts
 * the client with a distinct id, sets the common properties, fills in its own and runs a closing
 * sequence that ends in Shutdown, so the next event begins again with Init. The helpers choose the
 * staging file's folder, find a hardware address to serve as id and convert local text to UTF-8.
 */
#include "usageevents.h"

#include "codepage.h"
#include "eventtracker.h"
#include "programdir.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {
constexpr int kQueueCapacity = 200;

std::string configuredServerUrl() {
    const char *overridden = std::getenv("TARNWICK_ANALYTICS_URL");
    if (overridden && *overridden)
        return overridden;
    return TW_ANALYTICS_SERVER_URL;
}

bool isWritableFolder(const QString &folder) {
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// The properties every event of this program carries.
void setProgramProperties(const std::string &companyKey) {
    usage_analytics::PropertiesNode common;
    common.PutString("product_name", toUtf8FromLocal("TarnwickCAD"));
    common.PutString(companyKey, toUtf8FromLocal("Corvel"));
    usage_analytics::EventTracker::SetCommonProperties(common);
}

void startClient(const std::string &distinctId, bool isLoginId) {
    usage_analytics::EventTracker::Init(analyticsStagingPath(), g_analyticsServerUrl, distinctId, isLoginId,
                                        kQueueCapacity);
    usage_analytics::EventTracker::SetConsoleLog(true);
}

// Track, link the user, post, queue the follow-up record and leave the rest staged.
void finishEvent(const std::string &eventName, const usage_analytics::PropertiesNode &properties,
                 const std::string &userId) {
    using usage_analytics::EventTracker;
    EventTracker::Track(eventName, properties);
    if (!userId.empty())
        EventTracker::SignUp(userId);
    // The flush comes before BuyTicket is tracked, so that record is not part of it and is left to
    // Shutdown.
    EventTracker::Flush();
    EventTracker::Track("BuyTicket");
    EventTracker::Shutdown();
}
} // namespace

// The environment is read once, during static initialisation, so changing it later has no effect;
// startClient passes on whatever this string holds at each call.
std::string g_analyticsServerUrl = configuredServerUrl();

std::string analyticsStagingPath() {
    QString folder = programDir();
    if (!isWritableFolder(folder)) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString own = data + QStringLiteral("/TarnwickCAD");
        // The emptiness test must come first: with no data folder, own would be /TarnwickCAD and
        // mkpath would try to create it at the root. If one of the tests fails, the program folder
        // is kept.
        if (!data.isEmpty() && QDir().mkpath(own) && isWritableFolder(own))
            folder = own;
    }
    return folder.toUtf8().toStdString() + "/staging_file";
}

QString macAddressId() {
    // Takes the first match in the order Qt lists the interfaces, so the id can change when the
    // network adapters do.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            return interface.hardwareAddress();
    }
    return QString();
}

std::wstring localToWide(const std::string &text) {
    return fromLocal8Bit(QByteArray::fromStdString(text)).toStdWString();
}

std::string wideToUtf8(const std::wstring &text) {
    return QString::fromStdWString(text).toUtf8().toStdString();
}

std::string toUtf8FromLocal(const std::string &text) {
    return text.empty() ? text : wideToUtf8(localToWide(text));
}

void trackStartEvent(const std::string &userId, const std::string &eventName, bool isStart, bool isSuccess) {
    startClient(macAddressId().toUtf8().toStdString(), !userId.empty());
    setProgramProperties("company_name");
    usage_analytics::PropertiesNode properties;
    properties.PutString("desingerid", userId);
    // Success travels as the number 1 or 0, while is_start becomes a JSON true or false.
    properties.PutInt("is_success", isSuccess ? 1 : 0);
    properties.PutBool("is_start", isStart);
    finishEvent(eventName, properties, userId);
}

void trackUseTimeEvent(const std::string &userId, const std::string &eventName, int minutes,
                       const std::string &channel, const std::string &userName) {
    startClient(macAddressId().toUtf8().toStdString(), !userId.empty());
    setProgramProperties("company_name");
    usage_analytics::PropertiesNode properties;
    properties.PutString("desingerid", userId);
    properties.PutString("channel", channel);
    if (!userName.empty())
        properties.PutString("username", userName);
    properties.PutInt("event_duration", minutes);
    finishEvent(eventName, properties, userId);
}

void trackLoginEvent(const std::string &loginId, const std::string &eventNameText,
                     const std::map<std::string, std::string> &extraProperties) {
    startClient(loginId, true);
    setProgramProperties("company_name ");
    usage_analytics::PropertiesNode properties;
    properties.PutString("EventName", toUtf8FromLocal(eventNameText));
    properties.PutString("loginId", loginId);
    // These are added last, so an extra entry called loginId or EventName replaces the value set
    // above, unless PutString refuses it.
    for (const auto &entry : extraProperties)
        properties.PutString(toUtf8FromLocal(entry.first), toUtf8FromLocal(entry.second));
    using usage_analytics::EventTracker;
    EventTracker::Track("Login", properties);
    EventTracker::SignUp(loginId);
    EventTracker::Flush();
    EventTracker::Track("BuyTicket");
    EventTracker::Shutdown();
}

std::string randomIdText() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
    // The remainder is at most 0x3ffe, so r4 lies in 0x8000 to 0xbffe and begins with 8, 9, a or
    // b; r5 lies in 0x4000 to 0x4fff and begins with 4.
    const int r4 = std::rand() % 0x3fff + 0x8000;
    const int r5 = (std::rand() & 0xfff) | 0x4000;
    const int r6 = std::rand(), r7 = std::rand(), r8 = std::rand();
    char buffer[80];
    // %x does not pad, so the length varies: 0xab gives just ab. With a 32-bit int, six values of
    // up to 8 digits, two of 4, four dashes and the terminator make at most 61 bytes, which fits
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "%x%x-%x-%x-%x-%x%x%x", r8, r7, r6, r5, r4, r3, r2, r1);
    return buffer;
}
