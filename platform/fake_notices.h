#pragma once

#include "platform/notices.h"

#include <QStringList>

namespace platform {

// Notices kept in a list instead of shown; available or not as the test says.
class FakeNotices final : public Notices {
public:
    bool available = false;
    QStringList shown; // "title: text"
    int closed = 0;

    bool isAvailable() const override { return available; }
    void show(const QString& title, const QString& text) override {
        shown << title + QStringLiteral(": ") + text;
    }
    void close() override { ++closed; }
    // The user clicked the notice.
    void click() { Q_EMIT logRequested(); }
};

} // namespace platform
