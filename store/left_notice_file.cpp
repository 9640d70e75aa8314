#include "store/left_notice_file.h"

#include "platform/file_calls.h"
#include "store/window_lock.h"

#include <QDir>
#include <QFile>

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

namespace store {

namespace {

namespace files = platform::files;

// A notice kept is a few dozen bytes; anything longer is not one of ours.
constexpr std::int64_t kMostBytes = 256;

// A unique name on the bus (":1.42"): a well-known one could be anybody's next time.
bool isUniqueName(const QString& service) {
    return service.size() > 1 && service.size() < 128 && service.startsWith(QLatin1Char(':')) &&
           std::all_of(service.begin(), service.end(), [](QChar c) {
               return c.isLetterOrNumber() || c == u':' || c == u'.' || c == u'_' || c == u'-';
           });
}

QByteArray text(const platform::LeftNotice& notice) {
    return "service=" + notice.service.toLatin1() + "\nid=" + QByteArray::number(notice.id) + '\n';
}

platform::LeftNotice fromText(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 3 || !lines[2].isEmpty() || !lines[0].startsWith("service=") ||
        !lines[1].startsWith("id="))
        return {};
    const QString service = QString::fromLatin1(lines[0].mid(8));
    bool number = false;
    const uint id = lines[1].mid(3).toUInt(&number);
    if (!number || id == 0 || !isUniqueName(service))
        return {};
    return {service, id};
}

} // namespace

LeftNoticeFile::LeftNoticeFile(QString path)
    : path_(std::move(path)) {}

QString LeftNoticeFile::defaultPath() {
    const QString folder = windowRuntimeFolder();
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("replicanto-notice"));
}

platform::LeftNotice LeftNoticeFile::read() const {
    if (path_.isEmpty())
        return {};
    // Never through a link, never waiting on a pipe; only a file nobody else can write.
    const int fd = files::openAt(files::kHere, QFile::encodeName(path_).constData(),
                                 files::kRead | files::kNoFollow | files::kNonBlocking);
    if (fd < 0)
        return {};
    files::Status st;
    char bytes[kMostBytes];
    std::int64_t got = -1;
    if (files::statusOf(fd, &st) == 0 && st.isFile() && st.ownedByUs && (st.permissions & 077) == 0)
        got = files::read(fd, bytes, sizeof bytes);
    files::close(fd);
    if (got <= 0 || got == kMostBytes)
        return {};
    return fromText(QByteArray(bytes, got));
}

bool LeftNoticeFile::write(const platform::LeftNotice& notice) const {
    if (path_.isEmpty() || notice.id == 0 || !isUniqueName(notice.service))
        return false;
    // A new file of our own (made anew, mode 0600), renamed over whatever has the name: a link
    // there is replaced, never followed.
    const QByteArray target = QFile::encodeName(path_);
    QByteArray temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 20; ++tries) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = files::openAt(files::kHere, temp.constData(),
                           files::kWrite | files::kCreate | files::kExclusive | files::kNoFollow,
                           0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const QByteArray bytes = text(notice);
    const bool written = files::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    if (files::close(fd) == 0 && written &&
        files::renameAt(files::kHere, temp.constData(), files::kHere, target.constData()) == 0)
        return true;
    files::unlinkAt(files::kHere, temp.constData());
    return false;
}

void LeftNoticeFile::remove() const {
    if (!path_.isEmpty())
        files::unlinkAt(files::kHere, QFile::encodeName(path_).constData());
}

} // namespace store
