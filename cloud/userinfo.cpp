/*
 * Holds the signed-in user's values in one global object and copies, sets and clears them; a
 * single mutex shared by every UserInfo guards their role lists.
 */
#include "userinfo.h"

#include <QMutex>
#include <QMutexLocker>

UserInfo g_userInfo;

namespace {
QMutex &roleLock() {
    static QMutex lock;
    return lock;
}
} // namespace

UserInfo::UserInfo(const UserInfo &other)
    : orgId(other.orgId), userId(other.userId), userName(other.userName), roleList(other.getRoleList()),
      cookie(other.cookie), tenantId(other.tenantId) {}

UserInfo &UserInfo::operator=(const UserInfo &other) {
    if (this == &other)
        return *this;
    orgId = other.orgId;
    userId = other.userId;
    userName = other.userName;
    // getRoleList locks the same non-recursive mutex, so the other object's roles are fetched
    // before the lock below; fetched inside it, the thread would wait for itself.
    QStringList roles = other.getRoleList();
    {
        QMutexLocker locker(&roleLock());
        roleList = std::move(roles);
    }
    cookie = other.cookie;
    tenantId = other.tenantId;
    return *this;
}

void UserInfo::setRoleList(QStringList roles) {
    QMutexLocker locker(&roleLock());
    roleList = std::move(roles);
}

QStringList UserInfo::getRoleList() const {
    QMutexLocker locker(&roleLock());
    return roleList;
}

void UserInfo::clear() {
    orgId.clear();
    userId.clear();
    userName.clear();
    setRoleList({});
    cookie.clear();
    tenantId.clear();
}
