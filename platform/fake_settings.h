#pragma once

#include "platform/settings.h"

#include <QMap>

#include <functional>

namespace platform {

// Settings held in memory, for tests. With `refuse` set it plays a store that cannot be written
// (a read-only folder, a full disk): every write calls it (a test makes it throw what such a
// store throws) and nothing is kept.
class FakeSettings final : public Settings {
public:
    QMap<QString, QString> values;
    std::function<void()> refuse;
    int failedWrites = 0;

    QString ReadSetting(const QString& key, const QString& defaultValue = {}) const override {
        return values.value(key, defaultValue);
    }
    bool contains(const QString& key) const override { return values.contains(key); }
    void WriteSetting(const QString& key, const QString& text) override {
        if (refuse) {
            ++failedWrites;
            refuse();
            return;
        }
        values[key] = text;
    }
};

} // namespace platform
