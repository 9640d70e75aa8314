#pragma once

#include "platform/launcher.h"

#include <QList>

namespace platform {

// Records what the program asked to open; opens nothing.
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
