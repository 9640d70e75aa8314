#pragma once

#include <QString>

namespace platform {

// Named text values that outlive the program.
class Settings {
public:
    virtual ~Settings() = default;
    // The stored text, or `defaultValue` when the key is missing.
    virtual QString ReadSetting(const QString& key, const QString& defaultValue = {}) const = 0;
    // Whether anything is stored under the key, an empty text included.
    virtual bool contains(const QString& key) const = 0;
    // Stores the text at once; throws core::AppException when it cannot.
    virtual void WriteSetting(const QString& key, const QString& text) = 0;
};

} // namespace platform
