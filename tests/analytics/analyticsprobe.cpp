// A stand-in for the program's exit path, started by the tests as a separate process so that
// it can be run repeatedly or killed in the middle of a post. The program folder and the
// collector come from TARNWICK_PROGRAM_DIR and TARNWICK_ANALYTICS_URL.
//
//   analytics_probe run USER CHANNEL MINUTES   the use-time event, then the successful start
//   analytics_probe track COUNT                COUNT events "probe" (property "seq"), then a flush
#include "eventtracker.h"
#include "usageevents.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "run") == 0) {
        trackUseTimeEvent(argv[2], "tw_use_time", std::atoi(argv[4]), argv[3], "");
        trackStartEvent(argv[2], "tw_start", true, true);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "track") == 0) {
        using usage_analytics::EventTracker;
        EventTracker::Init(analyticsStagingPath(), g_analyticsServerUrl, "probe-machine", false, 200);
        for (int i = 0; i < std::atoi(argv[2]); ++i) {
            usage_analytics::PropertiesNode properties;
            properties.PutInt("seq", i);
            EventTracker::Track("probe", properties);
        }
        std::printf("posting\n");
        std::fflush(stdout);
        EventTracker::Flush();
        EventTracker::Shutdown();
        return 0;
    }
    std::fprintf(stderr, "usage: analytics_probe run USER CHANNEL MINUTES | track COUNT\n");
    return 2;
}
