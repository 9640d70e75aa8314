#pragma once

#include <QByteArray>
#include <QStringList>

namespace core {

// The lines of a list file, one path each. A line ends at CR LF, at CR alone or at LF alone;
// nothing is trimmed (a byte-order mark stays), a blank line is an empty entry, and a file whose
// last line ends with a lone LF has a final empty entry. Local 8-bit text.
QStringList listFileLines(const QByteArray& content);

} // namespace core
