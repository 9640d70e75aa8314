#pragma once

#include "schedule/stored_check_box.h"

namespace app {

// The "Copy only changed files" box, stored under key::kOnlyChanged. With it on, a copy run leaves
// alone every target that already matches its source.
class OnlyChangedChoice : public schedule::StoredCheckBox {
    Q_OBJECT

public:
    OnlyChangedChoice(QWidget* parent, platform::Settings& settings, core::ErrorSink reportError);
};

} // namespace app
