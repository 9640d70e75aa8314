#pragma once

#include "core/copy_progress.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace cli {

// Columns the text takes on a terminal (a wide character takes two, a combining mark none).
int displayWidth(const QString& text);

// `head` followed by `name`, at most `columns` columns wide: the name loses its middle to
// "..." (its start and its end tell the most), and when even `head` is too wide the line is cut.
// A `columns` of 0 or less means no limit.
QString fitLine(const QString& head, const QString& name, int columns);

// One line that follows a run: on a terminal rewritten in place, never longer than the
// terminal is wide (a longer one would wrap, and each rewrite would leave a line behind);
// anywhere else a line at a time, at most once a second.
class ProgressLine {
public:
    // `columns` tells the terminal's width now (it can change during a run).
    ProgressLine(std::FILE* out, bool terminal, std::function<int()> columns);

    std::shared_ptr<core::ProgressReport> report();
    // Before any other line goes to the same stream.
    void clear();
    void show(const core::CopyProgress& at);

private:
    std::FILE* out_;
    bool terminal_;
    std::function<int()> columns_;
    bool shown_ = false;
    bool failed_ = false;
};

} // namespace cli
