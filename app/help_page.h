#pragma once

#include <QString>
#include <QUrl>

namespace app {

// The help page that comes with the program, "help/index.html" in its data folder (beside the
// program in a build tree, share/replicanto when installed); empty when it is not there.
QString localHelpPage(const QString& dataFolder);

// What F1 opens: the local page, or the maker's online page when the local one is missing.
QUrl helpUrl(const QString& dataFolder);

} // namespace app
