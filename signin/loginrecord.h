#pragma once

#include <QString>

// The signed-in user as the sign-in bridge knows it: what the saved sign-in holds.
struct LoginRecord {
    QString cookie;
    QString userid;
    QString organid;
    QString username;
    QString tenantid;
};
