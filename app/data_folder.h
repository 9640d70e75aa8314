#pragma once

#include <QString>

namespace app {

// Where the program's optional files live (sample folders, the example list file, pointer and
// skin files). In a build tree they are copied beside the program; an installed program keeps
// them in its data folder, found from its own folder by the relative path `installedDataFolder`
// ("../share/replicanto" for bin/ and share/ under one prefix). The installed data folder is
// used when it exists, so a build tree, which has none, keeps using the program's own folder.
QString dataFolder(const QString& programFolder, const QString& installedDataFolder);

// The same with the relative path of this build's install layout.
QString dataFolder(const QString& programFolder);

} // namespace app
