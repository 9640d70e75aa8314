#include "app/status_frame.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLayout>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolTip>

namespace app {

StatusFrame::StatusFrame(const QString& title, QWidget* parent)
    : QGroupBox(title, parent) {}

int StatusFrame::contentsWidth() const {
    const QMargins margins = contentsMargins();
    const int inside = layout() ? layout()->minimumSize().width() : 0;
    return inside + margins.left() + margins.right();
}

QSize StatusFrame::minimumSizeHint() const {
    return {contentsWidth(), QGroupBox::minimumSizeHint().height()};
}

QSize StatusFrame::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int inside = layout() ? layout()->sizeHint().width() : 0;
    return {inside + margins.left() + margins.right(), QGroupBox::sizeHint().height()};
}

void StatusFrame::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // The room the style leaves the title: the frame's width less what it draws beside it.
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int room = width() - 2 * (label.left() > 0 ? label.left() : 0);
    if (label.width() > room)
        option.text = fontMetrics().elidedText(title(), Qt::ElideRight, room);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

bool StatusFrame::event(QEvent* event) {
    // A line cut short is there whole to be read in the tooltip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (fontMetrics().horizontalAdvance(title()) > width())
            QToolTip::showText(help->globalPos(), title(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QGroupBox::event(event);
}

} // namespace app
