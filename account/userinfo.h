#pragma once

#include <QString>
#include <QStringList>

// The user signed in to the platform. One live record, g_userInfo; every other UserInfo is a
// copy (a FileParam carries one so a cloud save keeps the user it began with).
class UserInfo {
public:
    UserInfo() = default;
    // Copies take the role list under the role lock: the role reply writes it from the
    // messaging layer's own thread while the GUI thread may be reading or copying it.
    UserInfo(const UserInfo &other);
    UserInfo &operator=(const UserInfo &other);

    // Sets the user and fetches the tenant of this cookie from the backend, blocking until the
    // reply is in (the record keeps its previous values meanwhile). The role list is kept; a
    // failed lookup stores an empty tenant. Defined in the cloud library, which talks to the backend.
    void setInfo(const QString &orgId, const QString &userId, const QString &userName, const QString &cookie);
    void setRoleList(QStringList roles);
    void clear();

    QString getOrgId() const { return orgId; }
    QString getUserId() const { return userId; }
    QString getUserName() const { return userName; }
    QStringList getRoleList() const;
    QString getCookie() const { return cookie; }
    QString getTenantId() const { return tenantId; }

    // The user's folder inside cloud-storage object keys: always both separators.
    QString userPath() const { return orgId + QLatin1Char('/') + userName + QLatin1Char('/'); }
    // Every user is admitted.
    bool hasRights() const { return true; }

    // Asks the companion client for the user's roles over g_roleInfoClient and waits at most
    // three times 100 ms for the reply, which replaces g_userInfo's role list (rolerequest.h).
    static void requestRoleInfo();

    QString orgId;
    QString userId;
    QString userName;
    QStringList roleList;
    QString cookie;
    QString tenantId;
};

extern UserInfo g_userInfo;
