#pragma once

#include "schedule/stored_check_box.h"

class QGroupBox;

namespace store {
class ScheduleSettings;
}

namespace schedule {

// "Catch up missed copies", at the foot of the schedule frame, kept by the stored schedule. With
// it on, a Weekly or Daily copy that could not run at its time (the machine asleep, the program
// not running) is made once soon after the program notices.
class CatchUpChoice : public StoredCheckBox {
    Q_OBJECT

public:
    CatchUpChoice(QGroupBox* scheduleFrame, store::ScheduleSettings& schedule,
                  core::ErrorSink reportError);
};

} // namespace schedule
