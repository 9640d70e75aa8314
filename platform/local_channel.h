#pragma once

#include <QString>

namespace platform {

// The name a QLocalServer of this user listens on, and a QLocalSocket reaches it by, for the
// channel `name` (which carries the user) with its socket in `folder`, a folder private to the
// user. Linux: the socket's path in `folder`, or the bare name where that path is longer than a
// socket's address can hold (Qt then puts it in its temporary folder). Windows: the bare name,
// a named pipe of the session.
QString localChannelName(const QString& folder, const QString& name);

// The user this process runs as, as names made for the user carry it: the effective user id
// on Linux, the security identifier on Windows ("S-1-5-21-..."). Empty where it cannot be had.
QString userTag();

} // namespace platform
