/*
 * Builds the path of the user's state folder and opens it as a descriptor, refusing it unless it
 * is a real folder owned by this user that group and others cannot write to.
 */
#include "core/state_folder.h"

#include "core/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_calls.h"

#include <cerrno>

namespace core {

namespace files = platform::files;

QString stateFolderPath() {
    return files::userStateFolder() + QLatin1String("/Quillmere");
}

int openStateFolder(QString* problem, bool create) {
    const QString path = stateFolderPath();
    const QByteArray raw = QFile::encodeName(path);
    // Parent folders get default modes; only the last one is made with 0700. An existing folder
    // passes here and is judged below.
    if (create)
        QDir().mkpath(QFileInfo(path).path());
    if (create && files::makeFolder(raw.constData(), 0700) != 0 && errno != EEXIST) {
        *problem =
            QStringLiteral("The folder %1 could not be made: %2").arg(path, systemMessage(errno));
        return -1;
    }
    // With no-follow, a link or a non-folder fails with ELOOP or ENOTDIR, which is told as not
    // private.
    const int fd = files::openAt(files::kHere, raw.constData(), files::kFolder | files::kNoFollow);
    if (fd < 0) {
        *problem = errno == ELOOP || errno == ENOTDIR
                       ? QStringLiteral("The folder %1 is not private: it is a symbolic link or "
                                        "not a folder.")
                             .arg(path)
                       : QStringLiteral("The folder %1 could not be opened: %2")
                             .arg(path, systemMessage(errno));
        return -1;
    }
    files::Status st;
    QString why;
    // The checks read the opened descriptor, so they judge the very folder that is returned.
    if (files::statusOf(fd, &st) != 0)
        why = systemMessage(errno);
    else if (!st.ownedByUs)
        why = QStringLiteral("it belongs to another user");
    else if (st.permissions & 022) // group or others may write
        why = QStringLiteral("others may write to it (chmod go-w \"%1\" mends that)").arg(path);
    if (why.isEmpty())
        return fd;
    files::close(fd);
    *problem = QStringLiteral("The folder %1 is not private: %2.").arg(path, why);
    return -1;
}

} // namespace core
