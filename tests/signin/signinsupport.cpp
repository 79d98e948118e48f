/*
 * Moves sign-in data between the tests, the testbed's HTTP service, the saved file and a separate
 * probe process. Failures come back as empty or false values, or as an "error" entry, so callers
 * must check what they get.
 */
#include "signinsupport.h"

#include "configfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

QString testbedSignIn(const Testbed &testbed, const QString &user, const QString &password) {
    const QJsonObject form{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}};
    const QByteArray reply =
        testbed.call("POST", QStringLiteral("/login/submit"), QJsonDocument(form).toJson());
    // A reply that is not JSON, or lacks the cookie, falls through to an empty string without a
    // separate error path.
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("cookie")).toString();
}

bool putSession(const Testbed &testbed, const QJsonObject &session) {
    // Starts false, so success has to be reported by the call itself.
    bool ok = false;
    testbed.call("POST", QStringLiteral("/__testbed/session"), QJsonDocument(session).toJson(), &ok);
    return ok;
}

QString savedSignInPlainText(const QString &folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("testConfig.js")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeStateText(QString::fromUtf8(file.readAll()), QString::fromLatin1(kStateKey));
}

bool writeSavedSignIn(const QString &folder, const QByteArray &bytes) {
    QFile file(QDir(folder).filePath(QStringLiteral("testConfig.js")));
    // The user's own file, as the program writes it: whatever the umask, only its owner writes it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QJsonObject freshStart(const QString &folder) {
    QProcess probe;
    probe.setWorkingDirectory(folder);
    // Standard output must hold nothing but the JSON parsed below; error text is kept apart for
    // the failure case.
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tw_signinprobe"), QStringList());
    // A probe that fails to start, runs beyond 60 seconds or exits non-zero ends here.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(probe.readAllStandardError())}};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}
