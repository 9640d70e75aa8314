#include "store/settings_store.h"

#include "core/app_error.h"
#include "platform/file_calls.h"
#include "platform/settings_place.h"
#include "store/settings_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <utility>

#include <cerrno>

namespace store {

namespace {

const QString kSeparator = QStringLiteral("||MySeparator123||");

QString statusText(QSettings::Status status) {
    return status == QSettings::FormatError
               ? QStringLiteral("its content is not in a form it can read")
               : QStringLiteral("it cannot be read or written");
}

// The registry's key of the store: one value per key, nothing in it decoded from text.
std::unique_ptr<QSettings> registrySettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Quillmere"), QStringLiteral("Replicanto"));
}

// Far beyond the longest lists anyone keeps; a file this large is not ours.
// Far above the lists anyone keeps (a million entries fit), far below what it takes to read a
// store into memory: every tiny piece costs an entry.
constexpr qint64 kLargestStore = qint64(64) << 20;

QString storePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmere/Replicanto.conf");
}

// Why `info` is not a file we can open without blocking (a pipe would wait for a writer, a
// device may never end); empty when it is a regular file.
QString notAFile(const QFileInfo& info) {
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file but a pipe, a socket or a device");
    return {};
}

// Reads the whole of a regular file; gives why it could not. Not blocking: a pipe swapped in
// since the checks must not block the open; a regular file reads the same that way.
QString readRegularFile(const QString& path, QByteArray& bytes) {
    namespace files = platform::files;
    const int fd = files::openAt(files::kHere, QFile::encodeName(path).constData(),
                                 files::kRead | files::kNonBlocking);
    if (fd < 0)
        return qt_error_string(errno);
    files::Status st;
    QString why;
    if (files::statusOf(fd, &st) != 0)
        why = qt_error_string(errno);
    else if (!st.isFile())
        why = QStringLiteral("it is not a regular file");
    QFile file;
    if (!why.isEmpty() || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        files::close(fd);
        return why.isEmpty() ? file.errorString() : why;
    }
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

QString asideName(const QString& file) {
    const QString base = file + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

// What was found at the store's path when it was opened.
struct SettingsStore::Found {
    bool missing = false;
    // Why the file cannot be used at all; then nothing is done to it.
    QString unusable;
    // Why its content cannot be read as text; then it can be set aside.
    QString unreadable;
    // Why it cannot be written even though it can be read.
    QString lockedOut;
    SettingsText text;
};

SettingsStore::SettingsStore(Mode mode)
    : mode_(mode) {
    if (platform::settingsInRegistry())
        openRegistry();
    else
        openFile();
}

void SettingsStore::openRegistry() {
    settings_ = registrySettings();
    path_ = settings_->fileName();
    if (settings_->status() != QSettings::NoError)
        openProblem_ = QStringLiteral("The settings store %1 cannot be read: %2.")
                           .arg(path_, statusText(settings_->status()));
}

void SettingsStore::openFile() {
    path_ = storePath();
    Found found;
    const QFileInfo info(path_);
    const QFileInfo lock(path_ + QStringLiteral(".lock"));
    if (!info.exists())
        found.missing = true;
    else
        found.unusable = notAFile(info);
    // Writing takes a lock file beside the store, and QSettings reads one in its way: a pipe
    // there would block the first write.
    if (mode_ == Mode::ReadWrite && lock.exists() && !lock.isFile())
        found.lockedOut =
            QStringLiteral("its lock file %1 is not a regular file").arg(lock.filePath());
    if (!found.missing && found.unusable.isEmpty()) {
        QByteArray bytes;
        if (info.size() > kLargestStore)
            found.unreadable = QStringLiteral("it is larger than any settings file could be");
        else if (found.unusable = readRegularFile(path_, bytes); found.unusable.isEmpty())
            found.text = readSettingsText(bytes);
        if (found.unreadable.isEmpty())
            found.unreadable = found.text.problem;
    }
    missing_ = found.missing;
    open(found);
}

void SettingsStore::open(const Found& found) {
    const QString why = found.unusable.isEmpty() ? found.unreadable : found.unusable;
    const QString cannotRead = QStringLiteral("The settings store %1 cannot be read: %2.");
    if (mode_ == Mode::ReadOnly) {
        // Read once, here: nothing later depends on what the file becomes.
        if (why.isEmpty())
            values_ = found.text.values;
        else
            openProblem_ = cannotRead.arg(path_, why);
        return;
    }
    if (!found.unusable.isEmpty()) {
        notWritable_ = found.unusable;
        openProblem_ = cannotRead.arg(path_, why) +
                       QStringLiteral(" The settings start from their defaults, and they cannot "
                                      "be saved.");
        return;
    }
    if (!found.lockedOut.isEmpty()) {
        notWritable_ = found.lockedOut;
        values_ = found.text.values;
        openProblem_ = QStringLiteral("The settings store %1 cannot be saved: %2.")
                           .arg(path_, found.lockedOut);
        if (!found.unreadable.isEmpty())
            openProblem_ += QStringLiteral(" Nor can all of it be read: %1.").arg(found.unreadable);
        return;
    }
    if (!found.unreadable.isEmpty()) {
        startAfresh(found);
        return;
    }
    settings_ = std::make_unique<QSettings>(path_, textSettingsFormat());
    if (settings_->status() != QSettings::NoError) {
        // Changed since it was checked a moment ago; leave it alone.
        notWritable_ = statusText(settings_->status());
        openProblem_ = cannotRead.arg(path_, notWritable_);
        settings_.reset();
        values_ = found.text.values;
    }
}

void SettingsStore::startAfresh(const Found& found) {
    // Keep the file as it is, then carry over into a new one whatever could be read of it.
    const QString aside = asideName(path_);
    QFile file(path_);
    if (!file.rename(aside)) {
        notWritable_ = QStringLiteral("it could not be set aside: %1").arg(file.errorString());
        openProblem_ = QStringLiteral("The settings store %1 cannot be read: %2. It could not be "
                                      "set aside (%3), so the settings cannot be saved.")
                           .arg(path_, found.unreadable, file.errorString());
        values_ = found.text.values;
        return;
    }
    setAside_ = aside;
    openProblem_ = QStringLiteral("The settings store %1 cannot be read: %2. It was kept as %3, "
                                  "and what could be read of it was carried over.")
                       .arg(path_, found.unreadable, aside);
    settings_ = std::make_unique<QSettings>(path_, textSettingsFormat());
    for (auto it = found.text.values.cbegin(); it != found.text.values.cend(); ++it)
        if (!it.key().isEmpty()) // QSettings has no place for a key without a name
            settings_->setValue(it.key(), it.value());
    settings_->sync();
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const {
    return path_;
}

void SettingsStore::check(const QSettings& settings, const char* what) const {
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return;
    throw core::AppException(QStringLiteral("The settings store %1 could not be %2: %3.")
                                 .arg(path_, QLatin1String(what), statusText(status)));
}

void SettingsStore::failNotWritable() const {
    throw core::AppException(
        QStringLiteral("The settings store %1 could not be written: %2.").arg(path_, notWritable_));
}

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    const QVariant value = settings_ ? settings_->value(key) : values_.value(key);
    if (!value.isValid())
        return defaultValue;
    // A hand-edited file may hold an unquoted list ("a, b"); it still reads as its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool SettingsStore::contains(const QString& key) const {
    return settings_ ? settings_->contains(key) : values_.contains(key);
}

void SettingsStore::removeSetting(const QString& key) {
    if (mode_ == Mode::ReadOnly)
        throw core::AppException(QStringLiteral("The settings store is open for reading only."));
    if (!settings_) {
        values_.remove(key);
        failNotWritable();
    }
    settings_->remove(key);
    if (batch_ > 0)
        return;
    settings_->sync();
    check("written");
}

void SettingsStore::WriteSetting(const QString& key, const QString& text) {
    writeSettings({{key, text}});
}

void SettingsStore::writeSettings(const QList<std::pair<QString, QString>>& values) {
    if (mode_ == Mode::ReadOnly)
        throw core::AppException(QStringLiteral("The settings store is open for reading only."));
    if (!settings_) {
        // The values still hold for this run.
        for (const auto& [key, text] : values)
            values_.insert(key, text);
        pending_ = true;
        if (batch_ > 0)
            return;
        pending_ = false;
        failNotWritable();
    }
    for (const auto& [key, text] : values)
        settings_->setValue(key, text);
    if (batch_ > 0)
        return;
    settings_->sync();
    check("written");
}

void SettingsStore::writeSettingsFromWorker(
    const QList<std::pair<QString, QString>>& values) const {
    if (mode_ == Mode::ReadOnly)
        throw core::AppException(QStringLiteral("The settings store is open for reading only."));
    if (!settings_)
        failNotWritable();
    const std::unique_ptr<QSettings> settings =
        platform::settingsInRegistry() ? registrySettings()
                                       : std::make_unique<QSettings>(path_, textSettingsFormat());
    for (const auto& [key, text] : values)
        settings->setValue(key, text);
    settings->sync();
    check(*settings, "written");
}

void SettingsStore::endBatch() {
    if (batch_ == 0 || --batch_ > 0)
        return;
    if (!settings_) {
        if (std::exchange(pending_, false))
            failNotWritable();
        return;
    }
    settings_->sync();
    check("written");
}

// List values
//
// Entries are stored as plain text wherever that reads back as written, so the lists of almost
// every user look as they always did. A text (or kind tag) that would not read back is stored
// escaped, URL style: "%" first, then the text with "%" written as "%25", ";" as "%3B" and "|" as
// "%7C". That is a text holding ";" (which ends an entry), one that would upset the split at
// "||MySeparator123||" (a source text holding it, or ending in part of it), and a text that itself
// has the escaped form described next, so that it is not taken for one.
//
// A piece is read as escaped only when it is exactly what escaping writes: it begins with "%",
// holds no ";" or "|", has no "%" other than those three codes, and decodes to a text that needed
// escaping. Anything else, "%APPDATA%" or "50%" or "%3B" included, reads as it is, so lists stored
// before escaping existed read exactly as before. The one exception would be an old text that
// begins with "%" and happens to have that exact form, such as "%%3B"; no path does.
//
// Blank destination entries are still not kept: a piece of spaces only is skipped, as it always
// was.

namespace {

enum class Field { Destination, SourceText, Kind };

// Whether `s`, stored as it is, splits back out of the list value unchanged.
bool splitsCleanly(QStringView s, Field field) {
    if (s.contains(u';'))
        return false;
    switch (field) {
    case Field::Destination:
        return true;
    case Field::SourceText:
        // The separator that follows must be the first one found.
        return !s.contains(u'|') || (s.toString() + kSeparator).indexOf(kSeparator) == s.size();
    case Field::Kind:
        return !s.contains(kSeparator);
    }
    return true;
}

// The text behind an escaped piece (without its leading "%"), when it is exactly what
// escaping writes.
std::optional<QString> unescaped(QStringView s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u';' || c == u'|')
            return std::nullopt;
        if (c != u'%') {
            out += c;
            continue;
        }
        const QStringView code = s.mid(i + 1, 2);
        if (code == u"25")
            out += u'%';
        else if (code == u"3B")
            out += u';';
        else if (code == u"7C")
            out += u'|';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

bool needsEscape(QStringView s, Field field) {
    QString decoded;
    while (splitsCleanly(s, field)) {
        if (!s.startsWith(u'%'))
            return false;
        std::optional<QString> inner = unescaped(s.sliced(1));
        if (!inner)
            return false;
        // Stored plain, `s` would be read as this; it is fine only if that is not escaped.
        decoded = std::move(*inner);
        s = decoded;
    }
    return true;
}

void appendField(QStringView s, Field field, QString& out) {
    if (!needsEscape(s, field)) {
        out += s;
        return;
    }
    out += u'%';
    for (const QChar c : s) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u';')
            out += QLatin1String("%3B");
        else if (c == u'|')
            out += QLatin1String("%7C");
        else
            out += c;
    }
}

QString readField(QStringView s, Field field) {
    if (s.startsWith(u'%')) {
        std::optional<QString> inner = unescaped(s.sliced(1));
        if (inner && needsEscape(*inner, field))
            return *inner;
    }
    return s.toString();
}

} // namespace

QString listValue(const core::Pane& pane, bool withKind) {
    qsizetype size = 0;
    for (const core::PaneEntry& e : pane.entries)
        size += e.text.size() + (withKind ? kSeparator.size() + e.kind.size() : 0) + 1;
    QString out;
    out.reserve(size);
    for (const core::PaneEntry& e : pane.entries) {
        if (withKind) {
            appendField(e.text, Field::SourceText, out);
            out += kSeparator;
            appendField(e.kind, Field::Kind, out);
        } else {
            appendField(e.text, Field::Destination, out);
        }
        out += QLatin1Char(';');
    }
    return out;
}

StoredLists readStoredLists(const platform::Settings& store,
                            const std::function<void(const QString& piece)>& badPiece) {
    StoredLists lists;
    qsizetype badFiles = 0;
    qsizetype badFolders = 0;
    lists.files =
        paneFromListValue(store.ReadSetting(key::kSourceFiles), true, badPiece, &badFiles);
    lists.folders =
        paneFromListValue(store.ReadSetting(key::kSourceFolders), true, badPiece, &badFolders);
    lists.destinations = paneFromListValue(store.ReadSetting(key::kDestinations), false);
    lists.untoldBadPieces = std::max<qsizetype>(0, badFiles - kBadPiecesTold) +
                            std::max<qsizetype>(0, badFolders - kBadPiecesTold);
    return lists;
}

core::Pane paneFromListValue(const QString& value, bool withKind,
                             const std::function<void(const QString& piece)>& badPiece,
                             qsizetype* badPieces) {
    core::Pane pane;
    qsizetype bad = 0;
    // Piece by piece, with no list of them all: a store can hold millions.
    for (const QStringView piece : QStringView(value).tokenize(QLatin1Char(';'))) {
        // Only spaces make a piece blank: a tab or a line break is part of an entry's text.
        if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c == u' '; }))
            continue;
        if (!withKind) {
            pane.entries.append({readField(piece, Field::Destination), {}});
            continue;
        }
        const qsizetype at = piece.indexOf(kSeparator);
        if (at < 0) {
            pane.entries.append({readField(piece, Field::SourceText), {}});
            if (badPiece && bad < kBadPiecesTold)
                badPiece(piece.toString());
            ++bad;
            continue;
        }
        // Only the second part is the tag; anything after a further separator is dropped, as
        // it always was.
        const QStringView rest = piece.mid(at + kSeparator.size());
        const qsizetype next = rest.indexOf(kSeparator);
        pane.entries.append({readField(piece.left(at), Field::SourceText),
                             readField(next < 0 ? rest : rest.left(next), Field::Kind)});
    }
    if (badPieces)
        *badPieces = bad;
    return pane;
}

} // namespace store
