/*
 * The window's geometry text is kept in a small file of its own. Reads are bounded and trimmed.
 * Writes replace the file whole and make the folder owner-only when they create it. At start-up,
 * readTakingOver moves a geometry left in the settings store into this path.
 */
#include "store/window_state.h"

#include "core/state_folder.h"
#include "store/keys.h"
#include "store/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace store {

namespace {

const QString kFileName = QStringLiteral("Replicanto-window");
// A geometry takes some seventy bytes; anything much larger is no geometry of ours.
constexpr qint64 kLargest = 4096;

} // namespace

WindowStateFile::WindowStateFile(QString path)
    : path_(std::move(path)) {}

QString WindowStateFile::defaultPath() {
    return core::stateFolderPath() + QLatin1Char('/') + kFileName;
}

QString WindowStateFile::read() const {
    QFile file(path_);
    // A path that is not a regular file, such as a folder or pipe, is never opened and reads as
    // empty.
    if (!QFileInfo(path_).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // At most kLargest bytes are read. Trimming drops the newline that write adds.
    return QString::fromLatin1(file.read(kLargest)).trimmed();
}

QString WindowStateFile::write(const QString& text) const {
    const QString folder = QFileInfo(path_).absolutePath();
    // What only this user should see, as the run record beside it.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("The folder %1 could not be made.").arg(folder);
        // Only a folder made here is narrowed to the owner; an existing folder keeps its
        // permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // QSaveFile writes to a temporary file and commit replaces the target. If the write fails, the
    // earlier file is left as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The window's place %1 could not be kept: %2")
            .arg(path_, file.errorString());
    file.write(text.toLatin1() + '\n');
    if (!file.commit())
        return QStringLiteral("The window's place %1 could not be kept: %2")
            .arg(path_, file.errorString());
    return {};
}

QString WindowStateFile::readTakingOver(SettingsStore& store) const {
    QString text = read();
    if (!store.contains(key::kWindowGeometry))
        return text;
    // The file's text wins over the store's. The stored value is used only when the file gave
    // nothing.
    if (text.isEmpty())
        text = store.ReadSetting(key::kWindowGeometry);
    // The key is removed even when the file's text was used, so the old value is taken over only
    // once. A read-only store keeps it.
    if (store.canWrite())
        store.removeSetting(key::kWindowGeometry);
    return text;
}

} // namespace store
