/*
 * Turns a run's tally into short sentences for the user. troublesByDestination walks each
 * destination and, within it, each reason, giving one line per pair up to eight and then a count
 * of the rest. troubleLines words the number of copies not made and a history log that lost lines;
 * the tally overload only passes on the tally's two fields.
 */
#include "core/trouble_text.h"

#include <QLocale>

namespace core {

QStringList troublesByDestination(const core::CopyTally& tally) {
    // A handful of lines read at a glance; the log has the rest.
    constexpr int kMostLines = 8;
    const QLocale locale;
    QStringList lines;
    int left = 0;
    for (const auto& [destination, reasons] : tally.troubles) {
        for (const auto& [why, trouble] : reasons) {
            // Once eight lines are there, each further pair is only counted: twelve pairs give
            // eight lines and "(4 more in the history log)".
            if (lines.size() == kMostLines) {
                ++left;
                continue;
            }
            const QString count = locale.toString(trouble.count);
            // Same-name and case-twin troubles tell how many files were not copied and give one
            // example; every other reason tells how many copies it cost, "copy" or "copies" after
            // the count.
            if (why == kSameNameKind || why == kCaseTwinKind)
                lines << QStringLiteral("%1: %2 not copied: %3, %4")
                             .arg(destination,
                                  trouble.count == 1 ? QStringLiteral("1 file")
                                                     : QStringLiteral("%1 files").arg(count),
                                  why, trouble.example);
            else
                lines << QStringLiteral("%1: %2, %3 %4")
                             .arg(destination, why, count,
                                  trouble.count == 1 ? QStringLiteral("copy")
                                                     : QStringLiteral("copies"));
        }
    }
    if (left > 0)
        lines << QStringLiteral("(%1 more in the history log)").arg(locale.toString(left));
    return lines;
}

QStringList troubleLines(const core::CopyTally& tally, bool withFailures) {
    return troubleLines(tally.failed, tally.logProblem, withFailures);
}

QStringList troubleLines(qint64 failed, const QString& logProblem, bool withFailures) {
    QStringList lines;
    const bool one = failed == 1;
    const QString copies = one ? QStringLiteral("copy could") : QStringLiteral("copies could");
    // The failure line comes only when asked for and failed is above zero; it points to the
    // history log only while the log lost nothing, since a log missing lines may lack the failures
    // too.
    if (withFailures && failed > 0 && logProblem.isEmpty())
        lines << QStringLiteral("%1 %2 not be made; the history log lists %3.")
                     .arg(QString::number(failed), copies,
                          one ? QStringLiteral("it") : QStringLiteral("them"));
    else if (withFailures && failed > 0)
        lines << QStringLiteral("%1 %2 not be made.").arg(QString::number(failed), copies);
    // Told whether or not failures were asked for, and always after the failure line.
    if (!logProblem.isEmpty())
        lines << QStringLiteral("The history log is missing lines of this run. %1").arg(logProblem);
    return lines;
}

} // namespace core
