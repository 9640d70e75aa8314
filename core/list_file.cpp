#include "core/list_file.h"

#include "core/app_error.h"
#include "core/file_system.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/file_calls.h"
#include <algorithm>

#include <cerrno>
#include <utility>

namespace core {

namespace {

// The raw lines of a list file, as listFileLines describes them.
QList<QByteArray> rawLines(const QByteArray& content) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    // Lines end at CR (with an LF after it taken along); inside such a line every LF ends an
    // entry too, and what follows the last LF is an entry of its own even when empty, except at
    // the end of the file: there a line feed ends the last line, as text files have it here.
    while (start < size) {
        qsizetype cr = content.indexOf('\r', start);
        if (cr < 0)
            cr = size;
        const QByteArray line = content.mid(start, cr - start);
        QList<QByteArray> parts = line.split('\n');
        if (cr == size && line.endsWith('\n'))
            parts.removeLast();
        lines += parts;
        start = cr + 1;
        if (cr < size && start < size && content[start] == '\n')
            ++start;
    }
    return lines;
}

// Why a line is no path of a text file, or nothing.
QString lineProblem(const QByteArray& line) {
    if (line.contains('\0'))
        return QStringLiteral("holds a NUL byte");
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; }))
        return QStringLiteral("holds control characters");
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QString text = decode(line); // decoding happens here, on the conversion
    if (decode.hasError())
        return QStringLiteral("is not text in this system's encoding");
    return {};
}

} // namespace

QStringList listFileLines(const QByteArray& content) {
    // A byte-order mark is part of the first line's text, as the file has it.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
    QStringList lines;
    for (const QByteArray& line : rawLines(content))
        lines.append(decode(line));
    return lines;
}

QStringList listFileEntries(const QByteArray& content, const QString& path) {
    const QList<QByteArray> lines = rawLines(content);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const QString why = lineProblem(lines[i]); !why.isEmpty())
            throw AppException(QStringLiteral("%1 was not loaded: its line %2 %3. A list file is a "
                                              "plain text file with one full path on each line.")
                                   .arg(path, QString::number(i + 1), why));
    }
    return listFileLines(content);
}

namespace {

namespace files = platform::files;

QString whatItIs(files::Kind kind) {
    switch (kind) {
    case files::Kind::kPipe:
        return QStringLiteral("a pipe");
    case files::Kind::kFolder:
        return QStringLiteral("a folder");
    case files::Kind::kDevice:
        return QStringLiteral("a device");
    case files::Kind::kSocket:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("not a regular file");
    }
}

} // namespace

QByteArray readListFile(const QString& path) {
    auto cannotRead = [&](const QString& why) {
        return AppException(
            QStringLiteral("The list file %1 could not be read: %2").arg(path, why));
    };
    // Not blocking: opening a pipe for reading would otherwise wait, window and all, until
    // something opens its other end.
    const int fd = files::openAt(files::kHere, QFile::encodeName(path).constData(),
                                 files::kRead | files::kNonBlocking);
    if (fd < 0)
        throw cannotRead(systemMessage(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        files::close(fd);
        throw cannotRead(file.errorString());
    }
    files::Status st;
    if (files::statusOf(fd, &st) != 0)
        throw cannotRead(systemMessage(errno));
    if (!st.isFile())
        throw AppException(
            QStringLiteral("%1 was not loaded: it is %2, not a text file of paths. A list file is "
                           "a plain text file with one full path on each line.")
                .arg(path, whatItIs(st.kind)));
    files::setBlocking(fd);
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotRead(file.errorString());
    return content;
}

} // namespace core
