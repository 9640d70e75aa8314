#include "schedule/catch_up_choice.h"

#include "platform/settings.h"
#include "store/keys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>

namespace schedule {

namespace {

const QString kOn = QStringLiteral("On");
const QString kOff = QStringLiteral("Off");

} // namespace

CatchUpChoice::CatchUpChoice(QGroupBox* scheduleFrame, platform::Settings& settings,
                             core::ErrorSink reportError)
    : QObject(scheduleFrame)
    , box_(new QCheckBox(QStringLiteral("Catch up missed copies"), scheduleFrame))
    , settings_(settings)
    , reportError_(std::move(reportError)) {
    box_->setObjectName(QStringLiteral("CheckCatchUp"));
    box_->setToolTip(QStringLiteral("A Weekly or Daily copy missed while the computer was asleep "
                                    "or Replicanto was not running is made once, half a minute "
                                    "after Replicanto notices."));
    if (auto* grid = qobject_cast<QGridLayout*>(scheduleFrame->layout()))
        grid->addWidget(box_, grid->rowCount(), 0, 1, grid->columnCount());
    connect(box_, &QCheckBox::toggled, this, &CatchUpChoice::store);
}

bool CatchUpChoice::isOn() const {
    return box_->isChecked();
}

void CatchUpChoice::restore(core::Trap& trap) {
    trap.run(16, [&] {
        const QSignalBlocker quiet(box_);
        box_->setChecked(settings_.ReadSetting(store::key::kCatchUp, kOff) == kOn);
    });
}

void CatchUpChoice::store(bool on) {
    core::Trap trap(reportError_, QStringLiteral("Form1"), QStringLiteral("CheckCatchUp_Click"));
    trap.run(1, [&] { settings_.WriteSetting(store::key::kCatchUp, on ? kOn : kOff); });
}

} // namespace schedule
