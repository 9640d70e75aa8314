/*
 * Formats dates and history-log lines, and reads, appends to and deletes the history log.
 * generalDateTime and longTimeFormat derive their formats from the locale. historyLogPath picks
 * TEMP or the state folder. openLog is the one gate for reading and appending, refusing links,
 * pipes' waits, non-regular files and files of other users, while deleteHistoryLog makes the same
 * checks on a status that does not follow links. Line builders pass sources, targets and reasons
 * through escapeControls so a name cannot break or disguise a line, and readableName turns raw
 * name bytes into text, showing malformed bytes as \xNN.
 */
#include "core/history_log.h"

#include "core/app_error.h"
#include "core/file_system.h"
#include "core/paths.h"
#include "core/state_folder.h"
#include "platform/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>

namespace core {

namespace files = platform::files;

namespace {

// Drops the time-zone field ("t", outside quotes) from a time format, with the space before it.
QString withoutTimeZone(const QString& format) {
    // For "HH:mm:ss t" the loop gives "HH:mm:ss " and simplified() trims it to "HH:mm:ss". Quote
    // marks themselves are kept, and a "t" between them is literal text, so it stays.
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

// "M/d/yy" becomes "M/d/yyyy"; a format that already holds "yyyy" is left alone, since replacing
// inside it would double it.
QString withFourDigitYear(QString format) {
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

QString generalDateTime(const QDateTime& when, const QLocale& locale) {
    QString date =
        locale.toString(when.date(), withFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    // Midnight to the second: a clock read at 00:00:00.500 still shows the date alone.
    const QTime t = when.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return date;
    // The time uses the long locale format without its time-zone field.
    return date + u' ' + locale.toString(when.time(), longTimeFormat(locale));
}

QString longTimeFormat(const QLocale& locale) {
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString historyLogPath(const QString& baseName) {
    const QString name = baseName + QLatin1String(".txt");
    // A set TEMP wins; the state folder is the fallback.
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return joinPath(temp, name);
    // The state folder holds what only this user should see: made (0700) here, checked again
    // wherever the log is opened, where a failure shows up as a log that cannot be written.
    QString problem;
    // The folder is opened only so it gets made; the descriptor is closed at once, and a failure
    // is ignored here because openLog reports it.
    if (const int folder = openStateFolder(&problem); folder >= 0)
        files::close(folder);
    return joinPath(stateFolderPath(), name);
}

namespace {

// Opens the log without following a link in its place and without waiting on a pipe, and
// answers only for a regular file that belongs to this user.
int openLog(const QString& logPath, unsigned how) {
    // In the state folder, the log is opened through the folder once it is known to be private.
    int folder = files::kHere;
    QByteArray name = QFile::encodeName(logPath);
    const QString stateFolder = stateFolderPath();
    // When the log's parent is the state folder, the name is resolved relative to that folder's
    // descriptor instead of by the full path.
    if (QFileInfo(logPath).path() == stateFolder) {
        QString problem;
        // Made where its path was worked out; each line only checks it again.
        folder = openStateFolder(&problem, false);
        if (folder < 0)
            throw AppException(
                QStringLiteral("Cannot open the history log %1: %2").arg(logPath, problem));
        name = QFile::encodeName(QFileInfo(logPath).fileName());
    }
    // Mode 0600 applies only when the file is created. With kNoFollow a link in the log's place
    // fails with ELOOP, handled below.
    const int fd =
        files::openAt(folder, name.constData(), how | files::kNoFollow | files::kNonBlocking, 0600);
    // closing the folder may change errno, so the open's error is saved and restored around it.
    const int openError = errno;
    if (folder != files::kHere)
        files::close(folder);
    errno = openError;
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw AppException(
                QStringLiteral("The history log %1 is a symbolic link; it was left alone.")
                    .arg(logPath));
        throw AppException(QStringLiteral("Cannot open the history log %1: %2")
                               .arg(logPath, systemMessage(error)));
    }
    files::Status st;
    QString problem;
    // The checks run on the opened descriptor, so they describe the very file that will be read or
    // written. On any problem the descriptor is closed before throwing.
    if (files::statusOf(fd, &st) != 0)
        problem = systemMessage(errno);
    else if (!st.isFile())
        problem = QStringLiteral("it is not a regular file");
    else if (!st.ownedByUs)
        problem = QStringLiteral("it belongs to another user");
    if (problem.isEmpty())
        return fd;
    files::close(fd);
    throw AppException(
        QStringLiteral("The history log %1 was left alone: %2.").arg(logPath, problem));
}

} // namespace

void AppendHistoryLine(const QString& logPath, const QString& line) {
    // Each line is written in the local 8-bit encoding and ends with CR LF; every call opens and
    // closes the log again.
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    const int fd = openLog(logPath, files::kWrite | files::kAppend | files::kCreate);
    int error = 0;
    // write may take only part of the bytes, so the loop resumes at done and retries after EINTR.
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const std::int64_t n = files::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            error = errno;
    }
    // A close error is reported only when the writes themselves succeeded, so the first error is
    // the one shown.
    if (files::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw AppException(QStringLiteral("Cannot write to the history log %1: %2")
                               .arg(logPath, systemMessage(error)));
}

QByteArray readHistoryLog(const QString& logPath) {
    const int fd = openLog(logPath, files::kRead);
    QByteArray bytes;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        // Reads in 64 KiB pieces until end of file, retrying after EINTR.
        const std::int64_t n = files::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    files::close(fd);
    if (error != 0)
        throw AppException(QStringLiteral("The history log %1 could not be read: %2")
                               .arg(logPath, systemMessage(error)));
    return bytes;
}

void deleteHistoryLog(const QString& logPath) {
    const QByteArray path = QFile::encodeName(logPath);
    files::Status st;
    // The status is taken without following a link; a log that is already missing is not an error.
    if (files::status(path.constData(), &st, false) != 0) {
        if (errno == ENOENT)
            return;
        throw AppException(QStringLiteral("The history log %1 could not be deleted: %2")
                               .arg(logPath, systemMessage(errno)));
    }
    QString problem;
    if (st.isLink())
        problem = QStringLiteral("it is a symbolic link");
    else if (!st.isFile())
        problem = QStringLiteral("it is not a regular file");
    else if (!st.ownedByUs)
        problem = QStringLiteral("it belongs to another user");
    else if (files::unlinkAt(files::kHere, path.constData()) != 0 && errno != ENOENT)
        problem = systemMessage(errno);
    if (!problem.isEmpty())
        throw AppException(
            QStringLiteral("The history log %1 was not deleted: %2.").arg(logPath, problem));
}

QString escapeControls(const QString& text) {
    // Control characters, and those that change how a line reads without being seen: the
    // line and paragraph separators and the bidirectional marks, embeddings, overrides and
    // isolates (a right-to-left override turns "gpj.exe" into what reads as "exe.jpg").
    auto isControl = [](char16_t c) {
        return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e ||
               c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    };
    // Text without such characters comes back unchanged, with no copy.
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!isControl(c))
            out += qc;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c < 0x80)
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when there is none.
int utf8Length(const unsigned char* s, qsizetype left) {
    // "é" as C3 A9 gives length 2, code 0xE9, which is at least 0x80, so 2. The overlong C0 80
    // gives code 0, below min, so 0; ED A0 80 decodes to the surrogate 0xD800, so 0; and F5 or
    // above exceed 0x10FFFF or fail the masks.
    const unsigned char c = s[0];
    int length = 0;
    char32_t min = 0;
    char32_t code = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        length = 2, min = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, min = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, min = 0x10000, code = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the name is malformed.
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= min && code <= 0x10FFFF && !surrogate ? length : 0;
}

} // namespace

QString readableName(const QByteArray& raw) {
    QString out;
    out.reserve(raw.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    qsizetype start = 0; // of the well-formed run not yet decoded
    // Well-formed sequences are only skipped over; the run from start to at is decoded in one
    // piece when a bad byte or the end is reached.
    for (qsizetype at = 0; at < raw.size();) {
        const int length = utf8Length(bytes + at, raw.size() - at);
        if (length > 0) {
            at += length;
            continue;
        }
        // The bytes 61 FF 62 become "a", then "\xFF" in uppercase hex, then "b", and start moves
        // past the bad byte.
        out += QString::fromUtf8(raw.constData() + start, at - start);
        out += QLatin1String("\\x") +
               QString::number(bytes[at], 16).toUpper().rightJustified(2, QLatin1Char('0'));
        start = ++at;
    }
    out += QString::fromUtf8(raw.constData() + start, raw.size() - start);
    return out;
}

QString fileCopiedLine(const QString& source, const QString& stamp) {
    // The stamp is inserted as given, without escaping.
    return escapeControls(source) + QLatin1String(" file was copied at ") + stamp;
}

QString folderCopiedLine(const QString& source, const QString& stamp) {
    return escapeControls(source) + QLatin1String(" folder was copied at ") + stamp;
}

namespace {

QString notCopiedLine(const QString& source, const char* what, const QString& target,
                      const QString& stamp, const QString& why) {
    // Source, target and reason are escaped and the stamp is not, giving "source file was not
    // copied to target at stamp: why".
    return escapeControls(source) + QLatin1String(what) + escapeControls(target) +
           QLatin1String(" at ") + stamp + QLatin1String(": ") + escapeControls(why);
}

} // namespace

QString fileNotCopiedLine(const QString& source, const QString& target, const QString& stamp,
                          const QString& why) {
    return notCopiedLine(source, " file was not copied to ", target, stamp, why);
}

QString folderNotCopiedLine(const QString& source, const QString& destination, const QString& stamp,
                            const QString& why) {
    return notCopiedLine(source, " folder was not copied to ", destination, stamp, why);
}

QString folderPartlyCopiedLine(const QString& source, const QString& destination,
                               const QString& stamp, const QString& why) {
    return notCopiedLine(source, " folder was not fully copied to ", destination, stamp, why);
}

} // namespace core
