/*
 * Clears the program's native settings on Windows, and only when the environment marks the
 * registry as the checks' own; on other systems it does nothing.
 */
#include "tests/support/settings_home.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace testing {

void freshSettingsStore() {
#ifdef Q_OS_WIN
    if (qEnvironmentVariable("REPLICANTO_TEST_OWN_REGISTRY") != QLatin1String("1"))
        qFatal("these checks write the user's registry (HKEY_CURRENT_USER\\Software\\Quillmere):"
               " run them through tools/windows/test.sh, whose Wine prefix is their own");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillmere"),
              QStringLiteral("Replicanto"))
        .clear();
#endif
}

} // namespace testing
