#include "app/only_changed_choice.h"

#include "platform/settings.h"
#include "store/settings_store.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace app {

namespace {

const QString kOn = QStringLiteral("On");
const QString kOff = QStringLiteral("Off");

} // namespace

OnlyChangedChoice::OnlyChangedChoice(QWidget* parent, platform::Settings& settings,
                                     core::ErrorSink reportError)
    : QObject(parent)
    , box_(new QCheckBox(QStringLiteral("Copy only changed files"), parent))
    , settings_(settings)
    , reportError_(std::move(reportError)) {
    box_->setObjectName(QStringLiteral("CheckOnlyChanged"));
    box_->setToolTip(QStringLiteral("Leave alone every target that already has its source's size "
                                    "and modification time."));
    connect(box_, &QCheckBox::toggled, this, &OnlyChangedChoice::store);
}

bool OnlyChangedChoice::isOn() const {
    return box_->isChecked();
}

void OnlyChangedChoice::restore(core::Trap& trap) {
    trap.run(20, [&] {
        const QSignalBlocker quiet(box_);
        box_->setChecked(settings_.ReadSetting(store::key::kOnlyChanged, kOff) == kOn);
    });
}

void OnlyChangedChoice::store(bool on) {
    core::Trap trap(reportError_, QStringLiteral("Form1"),
                    QStringLiteral("CheckOnlyChanged_Click"));
    trap.run(1, [&] { settings_.WriteSetting(store::key::kOnlyChanged, on ? kOn : kOff); });
}

} // namespace app
