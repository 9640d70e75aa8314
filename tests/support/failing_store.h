#pragma once

#include "core/app_error.h"
#include "platform/fake_settings.h"

namespace testing {

// Makes the fake store behave like one that cannot be written (a read-only folder, a full disk).
inline void refuseWrites(platform::FakeSettings& settings) {
    settings.refuse = [] {
        throw core::AppException(
            QStringLiteral("The settings store could not be written: no space left."));
    };
}

} // namespace testing
