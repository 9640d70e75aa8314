#pragma once

#include "platform/desktop_notices.h"

#include <QString>

namespace store {

// Where `replicanto --copy-now` keeps the notice it left on the desktop, so that the next run
// replaces it or takes it down instead of adding one more: a small file in the runtime folder
// (windowRuntimeFolder(), emptied at logout as the desktop's notices are), of this user's own,
// never read or written through a link.
class LeftNoticeFile {
public:
    explicit LeftNoticeFile(QString path = defaultPath());

    // In the runtime folder; empty when there is none.
    static QString defaultPath();
    QString path() const { return path_; }

    // The notice kept; none (id 0) without a file, or with one that is not a regular file of
    // this user's only or not in the form written.
    platform::LeftNotice read() const;
    // Keeps `notice` in place of the one before; answers whether it could.
    bool write(const platform::LeftNotice& notice) const;
    // Forgets the notice kept.
    void remove() const;

private:
    QString path_;
};

} // namespace store
