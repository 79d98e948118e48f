/*
 * Reads the user id and the environment variables into a snapshot, judges it in mustTurnOff
 * without touching the process, and sets the disable variable only when that says so.
 */
#include "webenginesandbox.h"

#include <QList>

#include <unistd.h>

namespace WebEngineSandbox {

bool mustTurnOff(const Environment &environment) {
    if (!environment.root || environment.disableVariableSet)
        return false;
    // Whole switches are compared, not substrings: "--disable-gpu --no-sandbox" splits into two
    // and matches, while "--no-sandbox-x" would not count.
    const QList<QByteArray> switches = environment.flags.simplified().split(' ');
    return !switches.contains(QByteArrayLiteral("--no-sandbox"));
}

Environment current() {
    Environment environment;
    environment.root = ::geteuid() == 0;
    environment.disableVariableSet = qEnvironmentVariableIsSet(kDisableVariable);
    environment.flags = qgetenv(kFlagsVariable);
    return environment;
}

QString turnOffForRootUnlessChosen() {
    if (!mustTurnOff(current()))
        return QString();
    if (!qputenv(kDisableVariable, QByteArrayLiteral("1")))
        return QStringLiteral("running as root, but the web engine's sandbox could not be turned off");
    return QStringLiteral("running as root: the web engine's sandbox is turned off (%1=1)")
        .arg(QLatin1String(kDisableVariable));
}

} // namespace WebEngineSandbox
