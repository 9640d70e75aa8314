/*
 * Ties a check box to a stored on/off value through a pair of callbacks. restore reads the value
 * and shows it with the box's signals blocked, so showing a restored value never writes it back. A
 * toggle by the user goes to store, which writes it under a trap named after the box.
 */
#include "schedule/stored_check_box.h"

#include "platform/settings.h"
#include "store/keys.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace schedule {

StoredCheckBox::StoredCheckBox(QWidget* parent, const Look& look, const store::Setting& setting,
                               platform::Settings& settings, core::ErrorSink reportError)
    : StoredCheckBox(parent, look,
                     {[&setting, &settings] {
                          // With no value read, the box shows off.
                          return store::readFlag(settings, setting).value.value_or(false);
                      },
                      [&setting, &settings](bool on) {
                          store::writeFlag(settings, setting, on);
                      }},
                     std::move(reportError)) {}

StoredCheckBox::StoredCheckBox(QWidget* parent, const Look& look, Keeping keeping,
                               core::ErrorSink reportError)
    : QObject(parent)
    , box_(new QCheckBox(look.caption, parent))
    , keeping_(std::move(keeping))
    , reportError_(std::move(reportError)) {
    box_->setObjectName(look.objectName);
    box_->setToolTip(look.toolTip);
    connect(box_, &QCheckBox::toggled, this, &StoredCheckBox::store);
}

bool StoredCheckBox::isOn() const {
    return box_->isChecked();
}

void StoredCheckBox::show(bool on) {
    const QSignalBlocker quiet(box_);
    box_->setChecked(on);
}

void StoredCheckBox::restore(core::Trap& trap, int line) {
    // Errors while reading are reported at the line number the caller passes.
    trap.run(line, [&] { show(keeping_.restore()); });
}

void StoredCheckBox::store(bool on) {
    core::Trap trap(reportError_, QStringLiteral("Form1"),
                    box_->objectName() + QLatin1String("_Click"));
    // The procedure reported with any error is the box's object name plus "_Click".
    trap.run(1, [&] { keeping_.store(on); });
}

} // namespace schedule
