/*
 * A stored check box at the foot of the schedule frame, read and written through the schedule
 * settings' catch-up calls. It spans the grid's full width on a new row and shows the stored
 * value. It is greyed while the schedule kind is Interval. The settings' changed signal keeps both
 * its value and its enabled state current.
 */
#include "schedule/catch_up_choice.h"

#include "store/schedule_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

namespace schedule {

CatchUpChoice::CatchUpChoice(QGroupBox* scheduleFrame, store::ScheduleSettings& schedule,
                             core::ErrorSink reportError)
    : StoredCheckBox(scheduleFrame,
                     {QStringLiteral("Catch up missed copies"), QStringLiteral("CheckCatchUp"),
                      QStringLiteral("A Weekly or Daily copy missed while the computer was "
                                     "asleep or Replicanto was not running is made once, half "
                                     "a minute after Replicanto notices.")},
                     Keeping{[&schedule] { return schedule.restoreCatchUp(); },
                             [&schedule](bool on) {
                                 schedule.setCatchUp(on);
                             }},
                     std::move(reportError)) {
    // The constructor places the box only in a grid layout; with any other layout it is not placed
    // here.
    if (auto* grid = qobject_cast<QGridLayout*>(scheduleFrame->layout()))
        grid->addWidget(box(), grid->rowCount(), 0, 1, grid->columnCount());
    show(schedule.catchUp());
    // It does something for Weekly and Daily only: under Copy every it is there, greyed.
    const auto followKind = [this, &schedule] {
        // Both lambdas hold the settings by reference, so the settings must outlive this box.
        box()->setEnabled(schedule.kind() != store::ScheduleSettings::Kind::Interval);
    };
    // Called once now so the greyed state is right before any change arrives.
    followKind();
    connect(&schedule, &store::ScheduleSettings::changed, this,
            [this, &schedule, followKind](store::ScheduleSettings::Field field) {
                if (field == store::ScheduleSettings::Field::CatchUp)
                    show(schedule.catchUp());
                else if (field == store::ScheduleSettings::Field::Kind)
                    followKind();
            });
}

} // namespace schedule
