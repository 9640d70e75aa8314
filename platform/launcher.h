#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// Opens files, folders and web pages with the desktop's default handler.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens `url`. `notOpened` runs on this thread when no program opened it: at once, or once
    // the opener has said so. It may run after the caller is gone, so it holds only what lives
    // as long as the program.
    virtual void open(const QUrl& url, std::function<void()> notOpened = {}) = 0;
};

// What to tell the user when no program opened a file, folder or web page: which kind of
// program is missing, and where the thing is so that they can open it themselves. `what` names
// it with a capital ("The history log"). Not an error to report: the desktop lacks a setting.
QString notOpenedText(const QUrl& url, const QString& what);

// Through xdg-open, whose answer is waited for without blocking: one that finds no program
// (or is not there) is a thing not opened. A viewer xdg-open waits for outlives the program.
// On Windows, through the shell's associations (windows/desktop_launcher.cpp).
class DesktopLauncher final : public Launcher {
public:
    void open(const QUrl& url, std::function<void()> notOpened = {}) override;
};

} // namespace platform
