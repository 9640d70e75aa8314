#pragma once

#include "core/app_error.h"

#include <QObject>

#include <functional>

namespace platform {
struct Platform;
}

namespace app {

// View History Log, Copy History To Clipboard and Clear History Log.
class HistoryButtons : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        std::function<QString()> historyLogPath;
        std::function<QString()> appTitle;
        // Empties both source lists and rebuilds the plan.
        std::function<void()> clearSources;
        core::ErrorSink reportError;
    };

    HistoryButtons(platform::Platform& platform, Wiring wiring, QObject* parent = nullptr);

    void onViewLogClicked();  // view
    void onCopyLogClicked();  // copy to clipboard
    void onClearLogClicked(); // clear

private:
    platform::Platform& platform_;
    Wiring w_;
};

} // namespace app
