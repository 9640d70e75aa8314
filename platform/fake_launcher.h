#pragma once

#include "platform/launcher.h"

#include <QList>

namespace platform {

// Records what the program asked to open; opens nothing.
class FakeLauncher final : public Launcher {
public:
    QList<QUrl> opened;
    bool succeed = true;
    void open(const QUrl& url, std::function<void()> notOpened) override {
        opened.append(url);
        if (!succeed && notOpened)
            notOpened();
    }
};

} // namespace platform
