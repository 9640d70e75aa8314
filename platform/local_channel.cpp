#include "platform/local_channel.h"

#include <QDir>
#include <QFile>

#include <sys/un.h>
#include <unistd.h>

namespace platform {

QString localChannelName(const QString& folder, const QString& name) {
    QString path = QDir(folder).filePath(name + QStringLiteral(".socket"));
    // A socket's path has a small fixed limit; past it, Qt's own temporary folder holds it
    // (the name carries the user, and the socket is open to its owner only).
    if (QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        return path;
    return name;
}

QString userTag() {
    return QString::number(::geteuid());
}

} // namespace platform
