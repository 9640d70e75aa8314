#pragma once

#include <QCursor>
#include <QString>

namespace app {

// A pointer from a cursor or icon file beside the program, or `fallback` without one. A cursor
// file names the pixel that points (in its first entry, which is the image Qt reads); an icon
// points with its centre.
QCursor cursorFromFile(const QString& path, Qt::CursorShape fallback);

} // namespace app
