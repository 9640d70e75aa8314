#pragma once

#include "core/pane.h"
#include "platform/settings.h"

#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace app {

// The keys of the settings store.
namespace key {
inline const QString kSourceFiles = QStringLiteral("Listview1");
inline const QString kSourceFolders = QStringLiteral("Listview5");
inline const QString kDestinations = QStringLiteral("Listview2");
inline const QString kDestinationsCopy = QStringLiteral("Listview3");
inline const QString kSnapshot = QStringLiteral("Snapshot");
inline const QString kStartStopState = QStringLiteral("StartStopState");
inline const QString kWindowsStartup = QStringLiteral("Windows Startup");
inline const QString kMinimized = QStringLiteral("Minimized");
inline const QString kOption1 = QStringLiteral("Option1");
inline const QString kOption2 = QStringLiteral("Option2");
inline const QString kOption3 = QStringLiteral("Option3");
inline const QString kWeekly = QStringLiteral("Weekly");
inline const QString kWeeklyTime = QStringLiteral("Weekly Time");
inline const QString kText1 = QStringLiteral("Text1");
inline const QString kText2 = QStringLiteral("Text2");
inline const QString kText3 = QStringLiteral("Text3");
inline const QString kExtension = QStringLiteral("Extension");
inline const QString kLastFolder = QStringLiteral("LastFolder");
inline const QString kLastFolderDot = QStringLiteral("LastFolderDot");
} // namespace key

// The per-user settings: QSettings in the native format under "Quillmere" / "Replicanto"
// ($XDG_CONFIG_HOME/Quillmere/Replicanto.conf on Linux), every value text, every key at the top
// level. A failed write throws core::AppException; a store that cannot be read says so once in
// openProblem() and reads as empty.
class SettingsStore final : public platform::Settings {
public:
    enum class Mode { ReadWrite, ReadOnly };
    explicit SettingsStore(Mode mode = Mode::ReadWrite);
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The stored text, or `defaultValue` when the key is missing. A key stored with an empty
    // value reads as empty.
    QString ReadSetting(const QString& key, const QString& defaultValue = {}) const override;
    // Stores the text at once.
    void WriteSetting(const QString& key, const QString& text) override;
    // Several values in one write of the file.
    void writeSettings(const QList<std::pair<QString, QString>>& values);

    // Between these, values are kept and the file is written once at the end (start-up stores
    // a dozen values back; with long lists each write of the file takes a while).
    void beginBatch() { ++batch_; }
    // Writes what the batch kept; throws core::AppException when that fails.
    void endBatch();

    QString fileName() const;

    // A file the store could not make sense of is set aside under this name before anything
    // is written over it, so that nothing in it is lost. Empty when the file read cleanly.
    QString setAsideFile() const { return setAside_; }
    // What went wrong when the store was opened, for one report; empty when nothing did.
    QString openProblem() const { return openProblem_; }

private:
    void check(const char* what) const;
    void startAfresh();

    std::unique_ptr<QSettings> settings_;
    Mode mode_;
    int batch_ = 0;
    QString setAside_;
    QString openProblem_;
};

// The text form of a list pane: for each entry its text, then (for the two source lists)
// "||MySeparator123||" and its kind tag, then ";".
QString listValue(const core::Pane& pane, bool withKind);

// Reads a list value back. Blank pieces are skipped. A source piece without the separator
// becomes an entry with no kind tag, and `badPiece` is told about it.
core::Pane paneFromListValue(const QString& value, bool withKind,
                             const std::function<void(const QString& piece)>& badPiece = {});

} // namespace app
