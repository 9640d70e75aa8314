#include "core/state_folder.h"

#include "core/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

QString stateFolderPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return state + QLatin1String("/Quillmere");
}

int openStateFolder(QString* problem, bool create) {
    const QString path = stateFolderPath();
    const QByteArray raw = QFile::encodeName(path);
    if (create)
        QDir().mkpath(QFileInfo(path).path());
    if (create && ::mkdir(raw.constData(), 0700) != 0 && errno != EEXIST) {
        *problem =
            QStringLiteral("The folder %1 could not be made: %2").arg(path, systemMessage(errno));
        return -1;
    }
    const int fd = ::open(raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = errno == ELOOP || errno == ENOTDIR
                       ? QStringLiteral("The folder %1 is not private: it is a symbolic link or "
                                        "not a folder.")
                             .arg(path)
                       : QStringLiteral("The folder %1 could not be opened: %2")
                             .arg(path, systemMessage(errno));
        return -1;
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0)
        why = systemMessage(errno);
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to another user");
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        why = QStringLiteral("others may write to it (chmod go-w \"%1\" mends that)").arg(path);
    if (why.isEmpty())
        return fd;
    ::close(fd);
    *problem = QStringLiteral("The folder %1 is not private: %2.").arg(path, why);
    return -1;
}

} // namespace core
