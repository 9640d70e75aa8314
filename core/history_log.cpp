#include "core/history_log.h"

#include "core/app_error.h"
#include "core/file_system.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

// Drops the time-zone field ("t", outside quotes) from a time format, with the space before it.
QString withoutTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

QString withFourDigitYear(QString format) {
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

QString generalDateTime(const QDateTime& when, const QLocale& locale) {
    const QString date =
        locale.toString(when.date(), withFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(when.time(), longTimeFormat(locale));
}

QString longTimeFormat(const QLocale& locale) {
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString historyLogPath(const QString& baseName) {
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return joinPath(folder, baseName + QLatin1String(".txt"));
}

void AppendHistoryLine(const QString& logPath, const QString& line) {
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    const int fd = ::open(QFile::encodeName(logPath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        throw AppException(QStringLiteral("Cannot open the history log %1: %2")
                               .arg(logPath, systemMessage(errno)));
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw AppException(QStringLiteral("Cannot write to the history log %1: %2")
                               .arg(logPath, systemMessage(error)));
}

QString fileCopiedLine(const QString& source, const QString& stamp) {
    return source + QLatin1String(" file was copied at ") + stamp;
}

QString folderCopiedLine(const QString& source, const QString& stamp) {
    return source + QLatin1String(" folder was copied at ") + stamp;
}

QString fileNotCopiedLine(const QString& source, const QString& stamp, const QString& why) {
    return source + QLatin1String(" file was not copied at ") + stamp + QLatin1String(": ") + why;
}

QString folderNotCopiedLine(const QString& source, const QString& stamp, const QString& why) {
    return source + QLatin1String(" folder was not copied at ") + stamp + QLatin1String(": ") + why;
}

} // namespace core
