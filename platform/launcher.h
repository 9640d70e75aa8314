#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Opens files, folders and web pages with the desktop's default handler.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool open(const QUrl& url) = 0;
};

// What to tell the user when no program opened a file, folder or web page: which kind of
// program is missing, and where the thing is so that they can open it themselves. `what` names
// it with a capital ("The history log"). Not an error to report: the desktop lacks a setting.
QString notOpenedText(const QUrl& url, const QString& what);

class DesktopLauncher final : public Launcher {
public:
    bool open(const QUrl& url) override;
};

} // namespace platform
