#pragma once

#include <QList>
#include <QString>

namespace core {

inline const QString kIsFile = QStringLiteral("Is File");
inline const QString kIsFolder = QStringLiteral("Is Folder");

// One line of a list pane: its text (a path) and its hidden kind tag ("Is File", "Is Folder" or
// nothing).
struct PaneEntry {
    QString text;
    QString kind;

    friend bool operator==(const PaneEntry&, const PaneEntry&) = default;
};

// The content of one list pane: entries in insertion order, duplicates kept, at most one
// selected (-1 for none).
struct Pane {
    QList<PaneEntry> entries;
    int selected = -1;

    qsizetype size() const { return entries.size(); }
    bool isEmpty() const { return entries.isEmpty(); }
    void append(const QString& text, const QString& kind = {}) { entries.append({text, kind}); }
};

} // namespace core
