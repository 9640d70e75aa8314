#pragma once

#include "core/app_error.h"
#include "platform/settings.h"

#include <QMap>

namespace platform {

// Settings held in memory, for tests. With failWrites set it behaves like a store that cannot
// be written (a read-only folder, a full disk): every write throws and nothing is kept.
class FakeSettings final : public Settings {
public:
    QMap<QString, QString> values;
    bool failWrites = false;
    int failedWrites = 0;

    QString ReadSetting(const QString& key, const QString& defaultValue = {}) const override {
        return values.value(key, defaultValue);
    }
    void WriteSetting(const QString& key, const QString& text) override {
        if (failWrites) {
            ++failedWrites;
            throw core::AppException(
                QStringLiteral("The settings store could not be written: no space left."));
        }
        values[key] = text;
    }
};

} // namespace platform
