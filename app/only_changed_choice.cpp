/*
 * Builds the "Copy only changed files" check box as a stored check box bound to key::kOnlyChanged;
 * it adds nothing beyond its three texts.
 */
#include "app/only_changed_choice.h"

#include "store/keys.h"

namespace app {

OnlyChangedChoice::OnlyChangedChoice(QWidget* parent, platform::Settings& settings,
                                     core::ErrorSink reportError)
    : StoredCheckBox(parent,
                     {QStringLiteral("Copy only changed files"), QStringLiteral("CheckOnlyChanged"),
                      QStringLiteral("Leave alone every target that already has its source's "
                                     "size and modification time.")},
                     store::key::kOnlyChanged, settings, std::move(reportError)) {}

} // namespace app
