#include "schedule/stored_check_box.h"

#include "platform/settings.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace schedule {

namespace {

const QString kOn = QStringLiteral("On");
const QString kOff = QStringLiteral("Off");

} // namespace

StoredCheckBox::StoredCheckBox(QWidget* parent, const Look& look, QString key,
                               platform::Settings& settings, core::ErrorSink reportError)
    : QObject(parent)
    , box_(new QCheckBox(look.caption, parent))
    , key_(std::move(key))
    , settings_(settings)
    , reportError_(std::move(reportError)) {
    box_->setObjectName(look.objectName);
    box_->setToolTip(look.toolTip);
    connect(box_, &QCheckBox::toggled, this, &StoredCheckBox::store);
}

bool StoredCheckBox::isOn() const {
    return box_->isChecked();
}

void StoredCheckBox::restore(core::Trap& trap, int line) {
    trap.run(line, [&] {
        const QSignalBlocker quiet(box_);
        box_->setChecked(settings_.ReadSetting(key_, kOff) == kOn);
    });
}

void StoredCheckBox::store(bool on) {
    core::Trap trap(reportError_, QStringLiteral("Form1"),
                    box_->objectName() + QLatin1String("_Click"));
    trap.run(1, [&] { settings_.WriteSetting(key_, on ? kOn : kOff); });
}

} // namespace schedule
