#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The desktop's notification service: the program keeps one notice, which each new one
// replaces, and a click on it (or its "View History Log" action) asks for the history log.
// A notice the service does not take is handed back (notShown) to whoever can show it otherwise.
class Notices : public QObject {
    Q_OBJECT

public:
    // Whether the desktop has a notification service.
    virtual bool isAvailable() const = 0;
    // Shows the program's notice, in place of the one before if that is still up.
    virtual void show(const QString& title, const QString& text) = 0;
    // Takes the notice down (the window it speaks of is back).
    virtual void close() = 0;

Q_SIGNALS:
    void logRequested();
    // The service did not take the notice: it answered with an error (one that cannot start
    // answers so) or not at all. Never for a notice already replaced or taken down.
    void notShown(const QString& title, const QString& text);
};

} // namespace platform
