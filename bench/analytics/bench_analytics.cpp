// How long the program's two usage events hold up its exit when the collector refuses the
// connection or never answers, and how long one 30-record batch takes to encode.
// Run: TW_SOURCE_DIR=<source tree> build/bin/bench_analytics
#include "batchencoding.h"
#include "objectnode.h"
#include "testbed.h"
#include "testprogramdir.h"
#include "usageevents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

namespace {
// Member order matters: the sink must exist before the streams are pointed at it, and the
// initialisers save the old buffers as they switch. The destructor body restores them before the
// sink is destroyed. The report itself uses printf, which this does not redirect.
struct Silence { // the client's progress and failure lines would drown the figures
    std::ostringstream sink;
    std::streambuf *out = std::cout.rdbuf(sink.rdbuf());
    std::streambuf *err = std::cerr.rdbuf(sink.rdbuf());
    ~Silence() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
};

// Takes a plain function pointer, hence the argument-free wrappers below. The elapsed time is read
// before `quiet` is destroyed, so restoring the streams is not counted.
double millisOf(void (*call)()) {
    QElapsedTimer timer;
    timer.start();
    Silence quiet;
    call();
    return timer.nsecsElapsed() / 1e6;
}

void startEvent() {
    trackStartEvent("u-1", "tw_start", true, true);
}
void useTimeEvent() {
    trackUseTimeEvent("u-1", "tw_use_time", 42, "official", "");
}

// Takes its own copy of the times because it sorts them. The median is the element at size / 2:
// with 5 rounds that is index 2, the third smallest. The list must not be empty, since both that
// element and the last one are read.
void report(const char *collector, const char *call, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("| %-28s | %-18s | %8.1f | %8.1f |\n", collector, call, times[times.size() / 2],
                times.back());
}

void measure(const char *collector, int rounds) {
    std::vector<double> start, useTime;
    // The two calls alternate, so a slow spell of the machine touches both sets of figures rather
    // than just one.
    for (int i = 0; i < rounds; ++i) {
        useTime.push_back(millisOf(useTimeEvent));
        start.push_back(millisOf(startEvent));
    }
    report(collector, "trackUseTimeEvent", useTime);
    report(collector, "trackStartEvent", start);
}

// The number goes into the user id, the track id and the time, so the records of a batch differ as
// real ones would instead of being identical copies.
std::string startRecord(int n) {
    usage_analytics::utils::ObjectNode properties, lib, record;
    properties.PutBool("$is_login_id", true);
    properties.PutString("$lib", "cpp");
    properties.PutString("$lib_version", "0.9");
    properties.PutString("company_name", "Corvel");
    properties.PutString("desingerid", "u-" + std::to_string(n));
    properties.PutBool("is_start", true);
    properties.PutInt("is_success", 1);
    properties.PutString("product_name", "TarnwickCAD");
    lib.PutString("$lib", "cpp");
    lib.PutString("$lib_method", "code");
    lib.PutString("$lib_version", "0.9");
    record.PutInt64("_track_id", 123456789 + n);
    record.PutString("distinct_id", "02:FC:00:00:00:01");
    record.PutString("event", "tw_start");
    record.PutObject("lib", lib);
    record.PutObject("properties", properties);
    record.PutInt64("time", 1700000000000LL + n);
    record.PutString("type", "track");
    return record.ToJson();
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    TestProgramDir programDir;
    Testbed testbed;
    // Without the testbed the hanging case cannot be measured, so the run stops before printing a
    // table.
    if (!testbed.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(testbed.error()));
        return 1;
    }
    const int rounds = 5;
    std::printf("| collector                    | call               | median ms | max ms |\n");
    std::printf("|---|---|---:|---:|\n");

    QTcpServer probe;
    // Port 0 lets the system pick a free port. It is read while the server still listens; after
    // the close nobody accepts there, so connections are refused at once.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    // The event calls take no address, so the collector is chosen through this global before each
    // measurement.
    g_analyticsServerUrl = "http://127.0.0.1:" + std::to_string(closed) + "/sa?project=production";
    measure("refusing (closed port)", rounds);

    const QByteArray hang = QJsonDocument(QJsonObject{{"mode", "hang"}, {"seconds", 10}}).toJson();
    // The hang is set up before the address is switched, so the first timed call already meets it.
    testbed.call("POST", QStringLiteral("/__testbed/collector/behave"), hang);
    g_analyticsServerUrl = testbed.baseUrl().toStdString() + "/sa?project=production";
    measure("hanging (never answers)", rounds);

    // The batch is a JSON array put together outside the timed part, with a comma before each
    // record but the first.
    std::string batch = "[";
    for (int i = 0; i < 30; ++i)
        batch += (i ? "," : "") + startRecord(i);
    batch += "]";
    const int encodes = 2000;
    std::string body;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < encodes; ++i)
        usage_analytics::encodeBatchBody(batch, body);
    // Nanoseconds to microseconds, then per call: 40,000,000 ns over 2000 encodes would be 20 us.
    const double perBatch = timer.nsecsElapsed() / 1e3 / encodes;
    std::printf("\nencode of a 30-record batch (%zu bytes of JSON -> %zu-byte form): %.1f us\n", batch.size(),
                body.size(), perBatch);
    return 0;
}
