#pragma once

#include "platform/settings.h"

#include <QMap>

namespace platform {

// Settings held in memory, for tests.
class FakeSettings final : public Settings {
public:
    QMap<QString, QString> values;
    QString ReadSetting(const QString& key, const QString& defaultValue = {}) const override {
        return values.value(key, defaultValue);
    }
    void WriteSetting(const QString& key, const QString& text) override { values[key] = text; }
};

} // namespace platform
