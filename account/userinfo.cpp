#include "userinfo.h"

#include "rolerequest.h"

#include <mutex>

UserInfo g_userInfo;
// Defined after g_userInfo so that it is destroyed first: its reader thread, which writes the
// role list, has ended before the record goes away at exit.
MultiParleyWrapClient g_roleInfoClient;

namespace {
// A standard mutex rather than QMutex: the thread checker sees its every hand-over.
std::mutex &roleLock() {
    static std::mutex lock;
    return lock;
}
using RoleLocker = std::lock_guard<std::mutex>;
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
    QStringList roles = other.getRoleList();
    {
        RoleLocker locker(roleLock());
        roleList = std::move(roles);
    }
    cookie = other.cookie;
    tenantId = other.tenantId;
    return *this;
}

void UserInfo::setRoleList(QStringList roles) {
    RoleLocker locker(roleLock());
    roleList = std::move(roles);
}

QStringList UserInfo::getRoleList() const {
    RoleLocker locker(roleLock());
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
