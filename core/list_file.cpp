#include "core/list_file.h"

#include <QStringDecoder>

namespace core {

QStringList listFileLines(const QByteArray& content) {
    // A byte-order mark is part of the first line's text, as the file has it.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    // Lines end at CR (with an LF after it taken along); inside such a line every LF ends an
    // entry too, and what follows the last LF is an entry of its own even when empty.
    while (start < size) {
        qsizetype cr = content.indexOf('\r', start);
        if (cr < 0)
            cr = size;
        const QByteArray line = content.mid(start, cr - start);
        for (const QByteArray& part : line.split('\n'))
            lines.append(decode(part));
        start = cr + 1;
        if (cr < size && start < size && content[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace core
