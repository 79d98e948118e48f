/*
 * Asks for the user's roles over a messaging client and waits briefly for them: the calling thread
 * polls g_userInfo, whose lock-guarded role list the receive callback fills from another thread.
 */
#include "rolerequest.h"

#include "userinfo.h"

#include <QByteArray>
#include <QDebug>
#include <QThread>

const char *const kParleyChannel = "zivozuravav";

namespace {
constexpr int kMaxMessageSize = 0x100000;
constexpr int kChecks = 3;
constexpr unsigned long kWaitMs = 100;
} // namespace

QStringList rolesFromReply(const QString &reply) {
    const int at = reply.indexOf(QLatin1Char('@'));
    // "x@a,b" gives "@a" and "b". An empty text gives one empty item, so even an empty reply ends
    // the wait in requestRoleInfoOn.
    return (at >= 0 ? reply.mid(at) : reply).split(QLatin1Char(','), Qt::KeepEmptyParts);
}

int onRoleInfoReceived(char *, char *data, int length) {
    // A negative length becomes 0, because fromUtf8 would take -1 to mean zero-terminated text.
    const QString text = QString::fromUtf8(data, data ? qMax(0, length) : 0);
    qDebug() << QStringLiteral("RoleInfo:%1").arg(text);
    g_userInfo.setRoleList(rolesFromReply(text));
    return 1;
}

void requestRoleInfoOn(MultiParleyWrapClient &client) {
    if (!client.Init(kParleyChannel, kMaxMessageSize, onRoleInfoReceived))
        return;
    if (!client.Register())
        return;
    client.IsServerOnline();
    char request[] = "402";
    client.RouteDataToCECPClient(request, 3);
    // The reply arrives on the messaging layer's thread; this loop processes no events.
    for (int left = kChecks; left > 0; --left) {
        // Roles left from an earlier reply end the wait at the first check.
        if (!g_userInfo.getRoleList().isEmpty())
            break;
        QThread::msleep(kWaitMs);
    }
}

void UserInfo::requestRoleInfo() {
    requestRoleInfoOn(g_roleInfoClient);
}
