/*
 * Shows a group box whose title may be wider than the box. fitTitle breaks the title into lines at
 * word gaps, for the current width. It draws the first line as the title and puts the others in a
 * hidden-when-empty label inside the box. The result is cached by title and width and refreshed on
 * resize and on every paint. Size hints come from the layout alone, so the title never widens the
 * window. The tooltip shows the whole title whenever what is drawn differs from it.
 */
#include "app/status_frame.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Breaks `text` into lines no wider than `room`, between words; a word wider than the room is
// cut short with "...", and so is the last line where more would follow.
QStringList breakIntoLines(const QString& text, const QFontMetrics& metrics, int room, int most) {
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString longer = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // The first word of a line is always taken, even if wider than the room; elidedText cuts
        // it down afterwards.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= room) {
            line = longer;
            continue;
        }
        lines << line;
        // Once most - 1 lines are full, all remaining words go into the last line, which the
        // eliding below cuts. With most = 4, three broken lines come first, then everything else
        // on a fourth line.
        if (lines.size() == most - 1) {
            line = words.mid(i).join(QLatin1Char(' '));
            break;
        }
        line = words[i];
    }
    if (!line.isEmpty())
        lines << line;
    for (QString& each : lines)
        each = metrics.elidedText(each, Qt::ElideRight, room);
    return lines;
}

} // namespace

StatusFrame::StatusFrame(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
    , continuation_(new QLabel(this)) {
    continuation_->setObjectName(QStringLiteral("StatusContinued"));
    // Its width is the frame's, never asked for: a long line widens nothing.
    continuation_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    continuation_->hide();
    (new QVBoxLayout(this))->addWidget(continuation_);
}

QString StatusFrame::continuation() const {
    return continuation_->isHidden() ? QString() : continuation_->text();
}

int StatusFrame::contentsWidth() const {
    const QMargins margins = contentsMargins();
    // Based on the layout's minimum width, never on the title, so a long title asks for no width.
    return layout()->minimumSize().width() + margins.left() + margins.right();
}

QSize StatusFrame::minimumSizeHint() const {
    return {contentsWidth(), QGroupBox::minimumSizeHint().height()};
}

QSize StatusFrame::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int inside = layout()->sizeHint().width();
    return {inside + margins.left() + margins.right(), QGroupBox::sizeHint().height()};
}

int StatusFrame::titleRoom() const {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The label's left offset is taken off on both sides; a negative offset counts as none.
    return width() - 2 * (label.left() > 0 ? label.left() : 0);
}

void StatusFrame::fitTitle() {
    // Paints call this every time, so a title and width already fitted are not broken again.
    if (fittedTitle_ == title() && fittedWidth_ == width())
        return;
    fittedTitle_ = title();
    fittedWidth_ = width();
    // At least 1, so a frame narrower than its style's margins still gets a positive width to
    // break against.
    const int room = std::max(1, titleRoom());
    QStringList lines = breakIntoLines(title(), fontMetrics(), room, kMostLines);
    // No lines come back when the title is empty or only spaces; the title is then drawn as it is.
    titleShown_ = lines.isEmpty() ? title() : lines.takeFirst();
    const QString rest = lines.join(QLatin1Char('\n'));
    // The text is set only when it differs, so an unchanged continuation causes no relayout.
    if (continuation_->text() != rest)
        continuation_->setText(rest);
    continuation_->setVisible(!rest.isEmpty());
}

void StatusFrame::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    fitTitle();
}

void StatusFrame::paintEvent(QPaintEvent*) {
    fitTitle(); // the title may have been set since the last paint
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = titleShown_;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

bool StatusFrame::event(QEvent* event) {
    // A line broken or cut short is there whole to be read in the tooltip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (titleShown_ != title())
            QToolTip::showText(help->globalPos(), title(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QGroupBox::event(event);
}

} // namespace app
