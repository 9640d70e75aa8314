/*
 * Implements the per-user settings store on QSettings, together with the text form of list panes.
 * The constructor opens the store and notes any problem for one report. In read-write mode, a file
 * that does not parse is copied aside and rebuilt from what could be read. Reads hand back text;
 * writes go to the file at once, except between beginBatch and endBatch, where only the outermost
 * end writes. Every write is followed by a status check that throws core::AppException. listValue
 * and paneFromListValue turn a pane into one string of ';'-ended pieces and back.
 */
#include "app/settings_store.h"

#include "core/app_error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace app {

namespace {

const QString kSeparator = QStringLiteral("||MySeparator123||");

// Only called with a status other than NoError, so anything but FormatError is reported as an
// access problem.
QString statusText(QSettings::Status status) {
    return status == QSettings::FormatError
               ? QStringLiteral("its content is not in a form it can read")
               : QStringLiteral("it cannot be read or written");
}

} // namespace

namespace {

std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Quillmere"), QStringLiteral("Replicanto"));
}

} // namespace

SettingsStore::SettingsStore(Mode mode)
    : settings_(openStore())
    , mode_(mode) {
    // Opening goes on regardless; the constructor only records the message.
    if (settings_->status() == QSettings::AccessError)
        openProblem_ = QStringLiteral("The settings store %1 could not be read; the settings "
                                      "start from their defaults.")
                           .arg(settings_->fileName());
    // A read-only store leaves a malformed file as it is.
    if (mode_ == Mode::ReadWrite && settings_->status() == QSettings::FormatError)
        startAfresh();
    // Replaces any earlier message, because setAside_ is set only when startAfresh managed to copy
    // the file.
    if (!setAside_.isEmpty())
        openProblem_ = QStringLiteral("The settings file %1 could not be read. It was kept as %2, "
                                      "and what could be read of it was carried over.")
                           .arg(settings_->fileName(), setAside_);
}

void SettingsStore::startAfresh() {
    // QSettings will not write over a file it could not read. Keep that file as it is, then
    // carry over whatever could be read into a new one.
    const QString file = settings_->fileName();
    // The name carries the time to the second; QFile::copy does not overwrite, so if that name is
    // taken the copy fails and nothing is changed.
    const QString aside = file + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::copy(file, aside))
        return;
    setAside_ = aside;
    // The values are gathered while the old QSettings still holds them, because it is destroyed
    // before the new file is opened.
    QList<std::pair<QString, QVariant>> readable;
    for (const QString& k : settings_->allKeys())
        readable.append({k, settings_->value(k)});
    // The old object is destroyed before the file is removed, so it does not write back over the
    // removal.
    settings_.reset();
    QFile::remove(file);
    settings_ = openStore();
    for (const auto& [k, v] : readable)
        settings_->setValue(k, v);
    // Written at once, so the rebuilt file exists even if nothing else is stored.
    settings_->sync();
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const {
    return settings_->fileName();
}

void SettingsStore::check(const char* what) const {
    const QSettings::Status status = settings_->status();
    if (status == QSettings::NoError)
        return;
    throw core::AppException(
        QStringLiteral("The settings store %1 could not be %2: %3.")
            .arg(settings_->fileName(), QLatin1String(what), statusText(status)));
}

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return defaultValue;
    // A hand-edited file may hold an unquoted list ("a, b"); it still reads as its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsStore::WriteSetting(const QString& key, const QString& text) {
    writeSettings({{key, text}});
}

void SettingsStore::writeSettings(const QList<std::pair<QString, QString>>& values) {
    if (mode_ == Mode::ReadOnly)
        throw core::AppException(QStringLiteral("The settings store is open for reading only."));
    for (const auto& [key, text] : values)
        settings_->setValue(key, text);
    // Inside a batch the values wait in QSettings' memory until endBatch.
    if (batch_ > 0)
        return;
    settings_->sync();
    check("written");
}

void SettingsStore::endBatch() {
    // Batches nest: only the end matching the first begin writes. An end with no open batch does
    // nothing.
    if (batch_ > 0 && --batch_ == 0) {
        settings_->sync();
        check("written");
    }
}

QString listValue(const core::Pane& pane, bool withKind) {
    // The length is worked out first so that one reserve covers all appends. For example, text "a"
    // with kind "f" takes 1 + 18 + 1 + 1 = 21 characters.
    qsizetype size = 0;
    for (const core::PaneEntry& e : pane.entries)
        size += e.text.size() + (withKind ? kSeparator.size() + e.kind.size() : 0) + 1;
    QString out;
    out.reserve(size);
    for (const core::PaneEntry& e : pane.entries) {
        out += e.text;
        if (withKind) {
            out += kSeparator;
            out += e.kind;
        }
        out += QLatin1Char(';');
    }
    return out;
}

core::Pane paneFromListValue(const QString& value, bool withKind,
                             const std::function<void(const QString& piece)>& badPiece) {
    core::Pane pane;
    // For "a||MySeparator123||f;;b" with kinds, the empty middle piece is skipped. "b" has no
    // separator, so it becomes an entry with no kind and is passed to badPiece.
    for (const QStringView piece : QStringView(value).split(QLatin1Char(';'))) {
        if (piece.trimmed().isEmpty())
            continue;
        if (!withKind) {
            pane.entries.append({piece.toString(), {}});
            continue;
        }
        const qsizetype at = piece.indexOf(kSeparator);
        if (at < 0) {
            pane.entries.append({piece.toString(), {}});
            if (badPiece)
                badPiece(piece.toString());
            continue;
        }
        // Only the second part is the tag; anything after a further separator is dropped, as
        // it always was.
        const QStringView rest = piece.mid(at + kSeparator.size());
        const qsizetype next = rest.indexOf(kSeparator);
        pane.entries.append(
            {piece.left(at).toString(), (next < 0 ? rest : rest.left(next)).toString()});
    }
    return pane;
}

} // namespace app
