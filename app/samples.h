#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class Launcher;
class Prompts;
class Settings;
} // namespace platform

namespace lists {
class PaneModel;
}

namespace app {

inline const QString kSampleKey = QStringLiteral("marigold");

// Adds each byte of the key (cycling) to each byte of the text's local 8-bit form, wrapping past
// 255 by subtracting 255. The result keeps one character per byte (Latin-1), so any path comes
// back whole from UnscrambleText.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);

// The sample list: the full paths of the files in <program>/Samples/sample1 and sample2, joined
// by "|".
QString sampleList(const QString& programFolder);

// Records the scrambled sample list in Snapshot.
void TakeSampleSnapshot(platform::Settings& settings, const QString& programFolder);

// Adds every recorded sample that still exists and is not listed yet to the pane, then offers
// to open the samples folder.
void LoadSampleFiles(lists::PaneModel& pane, platform::Settings& settings,
                     platform::Prompts& prompts, platform::Launcher& launcher,
                     const QString& programFolder, const QString& appTitle);

} // namespace app
