/*
 * Keeps a list of sample file paths in the settings in scrambled form and later reads it back into
 * a list pane. sampleList gathers the paths, and TakeSampleSnapshot scrambles them with kSampleKey
 * and writes them under Snapshot. LoadSampleFiles reads that setting and unscrambles it with the
 * same key. It then appends the paths that exist and are not listed yet, and offers to open the
 * samples folder.
 */
#include "app/samples.h"

#include "core/app_error.h"
#include "core/file_system.h"
#include "lists/pane_model.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "store/settings_store.h"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace app {

namespace {

// Direction +1 adds and -1 subtracts the key byte at i modulo the key length, so the key repeats
// along the text; results stay within 1..255.
QByteArray shift(const QByteArray& bytes, const QString& key, int direction) {
    const QByteArray k = key.toLocal8Bit();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        int v = static_cast<unsigned char>(bytes[i]) +
                direction * static_cast<unsigned char>(k[i % k.size()]);
        // Example: byte 200 with key byte 100 gives 300, kept as 45; going back, 45 - 100 = -55
        // becomes 200.
        if (v > 255)
            v -= 255;
        else if (v < 1)
            v += 255;
        out[i] = static_cast<char>(v);
    }
    return out;
}

} // namespace

QString ScrambleText(const QString& text, const QString& key) {
    // An empty key leaves the text unchanged and keeps shift from taking a modulo by zero.
    if (key.isEmpty())
        return text;
    // Latin-1 turns each scrambled byte into exactly one character, so toLatin1 in UnscrambleText
    // gets the same bytes back.
    return QString::fromLatin1(shift(text.toLocal8Bit(), key, +1));
}

QString UnscrambleText(const QString& text, const QString& key) {
    if (key.isEmpty())
        return text;
    // The reverse of ScrambleText: Latin-1 back to bytes, subtract the key, then decode as local
    // 8-bit.
    return QString::fromLocal8Bit(shift(text.toLatin1(), key, -1));
}

QString sampleList(const QString& programFolder) {
    QStringList paths;
    for (const char* sub : {"Samples/sample1", "Samples/sample2"}) {
        const QString folder = QDir(programFolder).filePath(QLatin1String(sub));
        for (const QString& name : core::ListFilesInFolder(folder, QStringLiteral("*.*")))
            paths.append(folder + QLatin1Char('/') + name);
    }
    // Joined by '|', which LoadSampleFiles splits on.
    return paths.join(QLatin1Char('|'));
}

void TakeSampleSnapshot(platform::Settings& settings, const QString& programFolder) {
    settings.WriteSetting(store::key::kSnapshot,
                          ScrambleText(sampleList(programFolder), kSampleKey));
}

void LoadSampleFiles(lists::PaneModel& pane, platform::Settings& settings,
                     platform::Prompts& prompts, platform::Launcher& launcher,
                     const QString& programFolder, const QString& appTitle) {
    const QString list = UnscrambleText(
        settings.ReadSetting(store::key::kSnapshot, QStringLiteral("False")), kSampleKey);
    // Seeded with the pane's texts, and grown as paths are taken, so neither an entry already
    // shown nor a repeat in the list is added twice.
    QSet<QString> listed;
    for (const core::PaneEntry& e : pane.pane().entries)
        listed.insert(e.text);
    QList<core::PaneEntry> added;
    for (const QString& path : list.split(QLatin1Char('|'))) {
        if (core::PathExists(path) && !listed.contains(path)) {
            listed.insert(path);
            added.append({path, {}});
        }
    }
    // All new entries go to the pane in one append, after filtering.
    pane.append(added);
    if (prompts.askYesNo(QStringLiteral("Would you like this software to open the folder where "
                                        "these sample files are stored (so that you can view "
                                        "them before working with them)?"),
                         appTitle)) {
        const QString samples = QDir(programFolder).filePath(QStringLiteral("Samples"));
        // The callback copies the folder path and the title but holds prompts by reference, so
        // prompts must outlive the launcher's use of it.
        launcher.open(QUrl::fromLocalFile(samples), [&prompts, samples, appTitle] {
            prompts.message(platform::notOpenedText(QUrl::fromLocalFile(samples),
                                                    QStringLiteral("The samples folder")),
                            appTitle);
        });
    }
}

} // namespace app
