#include "schedule/catch_up_choice.h"

#include "store/keys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

namespace schedule {

CatchUpChoice::CatchUpChoice(QGroupBox* scheduleFrame, platform::Settings& settings,
                             core::ErrorSink reportError)
    : StoredCheckBox(scheduleFrame,
                     {QStringLiteral("Catch up missed copies"), QStringLiteral("CheckCatchUp"),
                      QStringLiteral("A Weekly or Daily copy missed while the computer was "
                                     "asleep or Replicanto was not running is made once, half "
                                     "a minute after Replicanto notices.")},
                     store::key::kCatchUp, settings, std::move(reportError)) {
    if (auto* grid = qobject_cast<QGridLayout*>(scheduleFrame->layout()))
        grid->addWidget(box(), grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace schedule
