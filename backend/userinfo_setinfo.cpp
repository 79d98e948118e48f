// UserInfo::setInfo lives with the cloud code: setting a user asks the backend for the tenant.
#include "credentialtext.h"
#include "dbutils.h"
#include "userinfo.h"

#include <QDebug>

void UserInfo::setInfo(const QString &orgId, const QString &userId, const QString &userName,
                       const QString &cookie) {
    // Copies first: a caller may pass this record's own fields.
    const QString newOrgId = orgId;
    const QString newUserId = userId;
    const QString newUserName = userName;
    const QString newCookie = cookie;

    QString tenant;
    DBUtils::getInstance()->getTenantId(newCookie, tenant);
    qDebug().noquote() << QStringLiteral("orgId:%1,userId:%2,userName:%3,cookies:%4,token:%5")
                              .arg(newOrgId, newUserId, newUserName, redactSecret(newCookie), tenant);

    this->orgId = newOrgId;
    this->userId = newUserId;
    this->userName = newUserName;
    this->cookie = newCookie;
    this->tenantId = tenant;
}
