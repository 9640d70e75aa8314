#pragma once

#include "core/pane.h"
#include "platform/settings.h"
#include "store/keys.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <memory>

namespace store {

// The per-user settings: one file in the INI form of QSettings' native format,
// $XDG_CONFIG_HOME/Quillmere/Replicanto.conf, every value text, every key at the top level. Our
// own reader and writer do the INI work (settings_file.h), so a value QSettings would decode into
// something else is never decoded. A failed write throws core::AppException.
//
// A store that exists but cannot be read as text is reported once, by openProblem(): one that is
// not a regular file (a folder, a pipe, a device), cannot be opened or read, is larger than any
// settings file could be, is not in the INI form, or holds a value stored as something other than
// text. Opening never blocks or decodes anything on the way. Opened for reading only, such a store
// reads as empty. Opened for reading and writing, a regular file is set aside (setAsideFile())
// and a new one takes its place with every value that could be read of it; anything else is left
// as it is, the store reads as empty, and writing to it fails. Writing also fails, and says so in
// openProblem(), when the lock file QSettings takes beside the store is not a regular file.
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
    bool contains(const QString& key) const override;
    // Stores the text at once.
    void WriteSetting(const QString& key, const QString& text) override;
    // Removes the key at once (a key that moved elsewhere).
    void removeSetting(const QString& key);
    // Several values in one write of the file.
    void writeSettings(const QList<std::pair<QString, QString>>& values);
    // The same from another thread while this one goes on using the store: the values go out
    // through a QSettings of their own on the same file, which QSettings keeps in step with
    // this store's (one lock around the file's data, one atomic replace of the file per write).
    // Throws core::AppException when the store cannot be written.
    void writeSettingsFromWorker(const QList<std::pair<QString, QString>>& values) const;
    // Whether writes can reach the file at all (a store opened for reading only, or one that
    // could not be opened for writing, only keeps values for this run).
    bool canWrite() const { return mode_ == Mode::ReadWrite && settings_ != nullptr; }

    // Between these, values are kept and the file is written once at the end (start-up stores
    // a dozen values back; with long lists each write of the file takes a while).
    void beginBatch() { ++batch_; }
    // Writes what the batch kept; throws core::AppException when that fails.
    void endBatch();

    QString fileName() const;

    // True when there was no settings file when the store was opened: nothing is stored yet.
    bool missing() const { return missing_; }
    // A file that could not be read as text is set aside under this name before anything is
    // written in its place, so that nothing in it is lost. Empty when nothing was set aside.
    QString setAsideFile() const { return setAside_; }
    // Why the store could not be read (or, opened for writing, cannot be saved) when it was
    // opened, naming the file, for one report; empty when it read cleanly or does not exist.
    QString openProblem() const { return openProblem_; }

private:
    struct Found;
    // The store in the system's registry, or in our own text file.
    void openRegistry();
    void openFile();
    void open(const Found& found);
    void startAfresh(const Found& found);
    void check(const char* what) const { check(*settings_, what); }
    void check(const QSettings& settings, const char* what) const;
    [[noreturn]] void failNotWritable() const;

    QString path_;
    Mode mode_;
    // The open file, when the store can be written to it.
    std::unique_ptr<QSettings> settings_;
    // Otherwise the values: what was read (reading only), or what was written since.
    QSettings::SettingsMap values_;
    // Why the file cannot be written, when it cannot.
    QString notWritable_;
    int batch_ = 0;
    bool pending_ = false;
    bool missing_ = false;
    QString setAside_;
    QString openProblem_;
};

// The text form of a list pane: for each entry its text, then (for the two source lists)
// "||MySeparator123||" and its kind tag, then ";". A text or tag that would not read back as
// written is stored escaped; see settings_store.cpp.
QString listValue(const core::Pane& pane, bool withKind);

// How many pieces without their kind paneFromListValue tells of, one by one; the rest are
// counted.
inline constexpr qsizetype kBadPiecesTold = 10;

// Reads a list value back. Blank pieces are skipped. A source piece without the separator
// becomes an entry with no kind tag; `badPiece` is told about the first kBadPiecesTold of them
// and *badPieces (when given) counts them all.
core::Pane paneFromListValue(const QString& value, bool withKind,
                             const std::function<void(const QString& piece)>& badPiece = {},
                             qsizetype* badPieces = nullptr);

// The three lists as the store keeps them, read for the window and for the command line alike.
struct StoredLists {
    core::Pane files;        // Source File(s)
    core::Pane folders;      // Source Folder(s)
    core::Pane destinations; // Destination Folder(s)
    // Source entries without their kind beyond those told one by one.
    qsizetype untoldBadPieces = 0;
};
StoredLists readStoredLists(const platform::Settings& store,
                            const std::function<void(const QString& piece)>& badPiece = {});

} // namespace store
