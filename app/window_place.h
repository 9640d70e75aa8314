#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace app {

// What the window manager adds around a window, as far as the style can tell before the window
// is shown (title bar and frame).
QMargins frameAllowance(const QWidget& window);

// `frame` (the window with its title bar and border) moved, and shrunk where it is larger, so
// that it lies wholly in one of the screens' free areas: the one it overlaps most, or, when it
// overlaps none (a monitor that is gone), the one nearest to it. Unchanged without screens.
QRect clampToScreens(const QRect& frame, const QList<QRect>& available);

// The window's place and size as stored text (Qt's saved geometry, base64).
QString windowGeometryText(const QWidget& window);

// Puts the window where the stored text says, then onto the screens present now. Returns false,
// and leaves the window alone, when the text holds no usable geometry.
bool restoreWindowGeometry(QWidget& window, const QString& text);

// The screens' free areas.
QList<QRect> availableScreenAreas();

} // namespace app
