/*
 * Starts the platform script as a child process, learns its port from the first line it prints,
 * and does everything else over HTTP on that port. A positive m_port is the sign of a usable
 * testbed; until then m_error explains what went wrong. Most methods only build a JSON body and
 * pass it to call(), which blocks until the reply is in. The destructor ends the child, first
 * politely and then by force.
 */
#include "testbed.h"

#include "testprogramdir.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
QString python() {
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("TW_PYTHON"));
    return fromEnv.isEmpty() ? QStringLiteral("/usr/bin/python3") : fromEnv;
}
} // namespace

Testbed::Testbed(const QStringList &extraArgs) {
    // A test that did not choose a messaging socket gets a private one for the testbed's
    // companion, so parallel test binaries never race for the shared default path.
    if (qEnvironmentVariableIsEmpty("TARNWICK_PARLEY_SOCKET")) {
        // Only the child's environment changes. A test that must itself find the companion's
        // socket sets the variable beforehand, as ParleySocketDir does.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_PARLEY_SOCKET"),
                           m_socketDir.filePath(QStringLiteral("parley.sock")));
        m_process.setProcessEnvironment(environment);
    }
    // Keeping the channels apart stops warnings on standard error from landing in the port line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    // Port 0 leaves the choice of a free port to the child, so parallel test binaries do not
    // collide.
    m_process.start(python(), QStringList{sourceDir() + QStringLiteral("/testbed/platform.py"),
                                          QStringLiteral("--port"), QStringLiteral("0")} +
                                  extraArgs);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("testbed did not start: ") + m_process.errorString();
        return;
    }
    // waitForReadyRead() may return with half a line, hence the test for a whole one. The wait
    // adds up to at most 100 times 200 ms, or 20 seconds.
    for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
        m_process.waitForReadyRead(200);
    const QByteArray line = m_process.readLine().trimmed();
    // toInt() gives 0 for an empty or non-numeric line, which keeps isRunning() false.
    m_port = line.toInt();
    if (m_port <= 0)
        m_error = QStringLiteral("testbed gave no port: ") + QString::fromUtf8(line + m_process.readAllStandardError());
}

Testbed::~Testbed() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // A child that has not ended 3 seconds after the polite request is killed, so it does not
        // outlive the test.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString Testbed::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

bool Testbed::writeConfig(const QString &folder) const {
    QProcess writer;
    writer.start(python(), {sourceDir() + QStringLiteral("/testbed/testbedconfig.py"), baseUrl(),
                            folder + QStringLiteral("/config.txt")});
    return writer.waitForFinished(30000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// Waits in a local event loop, so the caller's own timers and queued events can run before this
// returns.
QByteArray Testbed::call(const QByteArray &method, const QString &path, const QByteArray &body, bool *ok,
                         int *status) const {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop also ends on the 15-second timer, so isFinished() tells a reply from a timeout. Qt
    // treats HTTP 4xx and 5xx as errors: `ok` is then false, yet `status` holds the code and the
    // body is still returned.
    const bool done = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (ok)
        *ok = done;
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->isFinished() ? reply->readAll() : QByteArray();
    // Ends a request that is still running after the timeout; the data has been taken before this.
    reply->abort();
    reply->deleteLater();
    return data;
}

QJsonArray Testbed::requests() const {
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/__testbed/requests"))).array();
}

bool Testbed::fault(const QString &path, const QString &mode, int count) const {
    QJsonObject spec{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode}};
    // A count of 0 or less is left out of the request instead of being sent as a number.
    if (count > 0)
        spec.insert(QStringLiteral("count"), count);
    bool ok = false;
    call("POST", QStringLiteral("/__testbed/fault"), QJsonDocument(spec).toJson(QJsonDocument::Compact), &ok);
    return ok;
}

// Uses the same route as fault(), with the mode "reply". The body travels as a JSON string, so it
// has to be valid UTF-8 text, though it need not be valid JSON itself.
bool Testbed::cannedReply(const QString &path, const QByteArray &body, int status, int count) const {
    const QJsonObject spec{{QStringLiteral("path"), path},
                           {QStringLiteral("mode"), QStringLiteral("reply")},
                           {QStringLiteral("body"), QString::fromUtf8(body)},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("count"), count}};
    bool ok = false;
    call("POST", QStringLiteral("/__testbed/fault"), QJsonDocument(spec).toJson(QJsonDocument::Compact), &ok);
    return ok;
}

bool Testbed::reset() const {
    bool ok = false;
    call("POST", QStringLiteral("/__testbed/reset"), {}, &ok);
    return ok;
}

QByteArray requestBody(const QJsonObject &request) {
    // A request without a "body" string decodes to an empty array.
    return QByteArray::fromBase64(request.value(QStringLiteral("body")).toString().toLatin1());
}
