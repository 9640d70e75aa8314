#pragma once

#include <QString>

namespace core {

// Matches a file name against a pattern the way Windows listings do: "*" is any run of
// characters, "?" one character, letter case is ignored, and a pattern ending in ".*" also
// matches names without that extension ("*.*" matches every name, "readme.*" matches "readme").
bool matchesWindowsPattern(QStringView name, QStringView pattern);

} // namespace core
