/*
 * Puts a restored window back onto the screens present now. restoreWindowGeometry decodes Qt's
 * saved geometry and leaves maximised or full-screen windows alone. Otherwise it widens the inner
 * rectangle by the frame, which is measured once the window is shown and taken from the style
 * before then. clampToScreens then slides and shrinks that outer rectangle into one screen's free
 * area, and the frame is taken off again.
 */
#include "app/window_place.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <limits>

namespace app {

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    // Counted in qint64 so that the area of a large rectangle cannot overflow int.
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// Squared distance between the centres: enough to tell the nearest screen.
qint64 distance(const QRect& a, const QRect& b) {
    const QPoint d = a.center() - b.center();
    return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
}

} // namespace

QMargins frameAllowance(const QWidget& window) {
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QMargins(border, title + border, border, border);
}

QRect clampToScreens(const QRect& frame, const QList<QRect>& available) {
    if (available.isEmpty())
        return frame;
    QRect best = available.first();
    // Starting at -1 lets the first screen win even with no overlap. Strict comparisons keep the
    // earlier screen on a tie.
    qint64 bestOverlap = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& screen : available) {
        const qint64 o = overlap(frame, screen);
        const qint64 d = distance(frame, screen);
        // Distance decides only while nothing overlaps at all; once any screen overlaps, only a
        // larger overlap replaces it.
        if (o > bestOverlap || (o == 0 && bestOverlap == 0 && d < bestDistance)) {
            best = screen;
            bestOverlap = o;
            bestDistance = d;
        }
    }
    // The size is capped first, so the moves below always fit. Example: left 100, width 1300 on a
    // screen 0..1023 gives width 1024, right 1123, then moveRight gives left 0.
    QRect out(frame.topLeft(), frame.size().boundedTo(best.size()));
    if (out.right() > best.right())
        out.moveRight(best.right());
    if (out.bottom() > best.bottom())
        out.moveBottom(best.bottom());
    if (out.left() < best.left())
        out.moveLeft(best.left());
    if (out.top() < best.top())
        out.moveTop(best.top());
    return out;
}

QString windowGeometryText(const QWidget& window) {
    return QString::fromLatin1(window.saveGeometry().toBase64());
}

QList<QRect> availableScreenAreas() {
    QList<QRect> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.append(screen->availableGeometry());
    return out;
}

bool restoreWindowGeometry(QWidget& window, const QString& text) {
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    if (bytes.isEmpty() || !window.restoreGeometry(bytes))
        return false;
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true; // the window manager fits those to the screen itself
    // Before the window is shown its frame is not known; the style's stands in for it.
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    // The real frame is trusted only when the window is visible and its frame differs from the
    // inner geometry.
    const QMargins frame =
        window.isVisible() && outer != inner
            ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom())
            : frameAllowance(window);
    const QRect placed = clampToScreens(inner + frame, availableScreenAreas()) - frame;
    window.setGeometry(placed);
    return true;
}

} // namespace app
