#include "cli/progress_line.h"

#include "core/history_log.h"
#include "platform/console.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <chrono>

namespace cli {

namespace {

// The longest start of `text` within `columns`, or (fromEnd) the longest end.
QString within(const QList<uint>& text, int columns, bool fromEnd) {
    QList<uint> kept;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint c = text[fromEnd ? text.size() - 1 - i : i];
        const int w = platform::columnsOf(c);
        if (used + w > columns)
            break;
        used += w;
        kept.append(c);
    }
    if (fromEnd)
        std::reverse(kept.begin(), kept.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

} // namespace

int displayWidth(const QString& text) {
    int width = 0;
    for (const uint c : text.toUcs4())
        width += platform::columnsOf(c);
    return width;
}

QString fitLine(const QString& head, const QString& name, int columns) {
    if (columns <= 0 || displayWidth(head) + displayWidth(name) <= columns)
        return head + name;
    static const QString dots = QStringLiteral("...");
    const int room = columns - displayWidth(head) - displayWidth(dots);
    if (room < 2) // not even a little of the name would show: the line is cut at the end
        return within((head + name).toUcs4(), columns, false);
    const QList<uint> chars = name.toUcs4();
    const QString start = within(chars, room - room / 2, false);
    const QString end = within(chars, room - displayWidth(start), true);
    return head + start + dots + end;
}

ProgressLine::ProgressLine(std::FILE* out, bool terminal, std::function<int()> columns)
    : out_(out)
    , terminal_(terminal)
    , columns_(std::move(columns)) {}

std::shared_ptr<core::ProgressReport> ProgressLine::report() {
    using namespace std::chrono_literals;
    return std::make_shared<core::ProgressReport>(
        [this](const core::CopyProgress& at) { show(at); }, terminal_ ? 250ms : 1000ms);
}

void ProgressLine::clear() {
    if (terminal_ && shown_ && !failed_)
        failed_ = std::fputs("\r\x1b[K", out_) < 0 || std::fflush(out_) != 0;
    shown_ = false;
}

void ProgressLine::show(const core::CopyProgress& at) {
    // A reader that went away (a closed pipe) is not written to again.
    if (failed_)
        return;
    // A folder entry is under way before its first file is: a line then would name no file.
    if (at.entry < at.entries && at.name.isEmpty())
        return;
    QString line;
    if (at.entry < at.entries) {
        QString head = QStringLiteral("[%1%] ").arg(int(at.fraction() * 100), 3);
        // The percentage is the whole run's and the count the folder's: the folder's place in
        // the plan goes with them, so the two never read as one scale.
        if (at.inFolder && at.entries > 1)
            head += QStringLiteral("entry %1 of %2, ")
                        .arg(QLocale().toString(at.entry + 1), QLocale().toString(at.entries));
        const QString text = core::escapeControls(at.text());
        // "Copying 12 of 2,000: " stays whole; the name after it gives way.
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        const qsizetype cut = colon < 0 ? 0 : colon + 2;
        // One column short of the width: a line that fills the last column wraps on some
        // terminals.
        const int width = terminal_ && columns_ ? columns_() : 0;
        line = fitLine(head + text.left(cut), text.mid(cut), width > 1 ? width - 1 : 0);
    } else {
        line = QStringLiteral("[100%] done");
    }
    const QByteArray bytes = line.toLocal8Bit();
    const int written = terminal_ ? std::fprintf(out_, "\r\x1b[K%s", bytes.constData())
                                  : std::fprintf(out_, "%s\n", bytes.constData());
    failed_ = written < 0 || std::fflush(out_) != 0;
    shown_ = !failed_;
}

} // namespace cli
