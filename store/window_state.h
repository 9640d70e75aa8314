#pragma once

#include <QString>

namespace store {

class SettingsStore;

// Where and how large the window was when it last closed. It is the window's state, not a
// setting: it lives in the state folder beside the run record
// ($XDG_STATE_HOME/Quillmere/Replicanto-window), read once at start and written at close.
class WindowStateFile {
public:
    explicit WindowStateFile(QString path = defaultPath());

    static QString defaultPath();
    QString path() const { return path_; }

    // The text kept at the last close; empty when there is none or it cannot be read.
    QString read() const;
    // Keeps the text, replacing the file whole. Answers what went wrong, or empty.
    QString write(const QString& text) const;

    // Start-up: the kept text. A settings store of an older version kept it under "Window
    // Geometry": that value is taken (when no file is there yet) and removed from the store.
    QString readTakingOver(SettingsStore& store) const;

private:
    QString path_;
};

} // namespace store
