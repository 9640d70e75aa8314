#pragma once

#include <QUrl>

namespace platform {

// Opens files, folders and web pages with the desktop's default handler.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopLauncher final : public Launcher {
public:
    bool open(const QUrl& url) override;
};

class FakeLauncher final : public Launcher {
public:
    QList<QUrl> opened;
    bool succeed = true;
    bool open(const QUrl& url) override {
        opened.append(url);
        return succeed;
    }
};

} // namespace platform
