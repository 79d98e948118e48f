#pragma once

#include "multiparleywrapclient.h"

#include <QString>
#include <QStringList>

// The user's roles are asked of the platform's companion client once at start-up.

// The program's one client for the role request; set up at most once, registered for the run.
extern MultiParleyWrapClient g_roleInfoClient;

// The channel under which the program's messaging clients are set up.
extern const char *const kParleyChannel;

// The roles in a reply: the comma-separated items of the text from its first at-sign on (the
// at-sign stays part of the first item), empty items kept; the whole text when it has no at-sign.
QStringList rolesFromReply(const QString &reply);

// The receive callback: reads `length` bytes of `data` as UTF-8 and replaces g_userInfo's role
// list with its roles. Runs on the messaging layer's thread. Returns 1.
int onRoleInfoReceived(char *unused, char *data, int length);

// The request on `client`: set up, register, send "402", then check g_userInfo's role list up
// to three times, sleeping 100 ms after each empty check. Returns at once when set-up or
// registration fails. UserInfo::requestRoleInfo runs it on g_roleInfoClient.
void requestRoleInfoOn(MultiParleyWrapClient &client);
