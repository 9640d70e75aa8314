#pragma once

#include <QGroupBox>

class QLabel;

namespace app {

// The frame around the progress bar, whose title is the status line. However long the line (a
// missed copy, a long completion line), it never widens the window: the frame asks only for the
// room of what it holds. A title wider than the frame is broken between words: the first part
// stays the frame's title and the rest goes on inside the frame, above the bar, in at most
// `kMostLines` lines; only what still does not fit is cut short with "...", and the line is
// always there whole in the frame's tooltip.
class StatusFrame : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int kMostLines = 4;

    StatusFrame(const QString& title, QWidget* parent);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // What the title goes on with below the frame's edge (empty where it fits).
    QString continuation() const;
    // Breaks the title for the frame's width, where the title or the width changed. Called when
    // the title changes; a paint does it too, for a title set by anyone else.
    void fitTitle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The width the frame needs for its contents alone.
    int contentsWidth() const;
    // The room the style leaves the title: the frame's width less what it draws beside it.
    int titleRoom() const;

    QLabel* continuation_;
    QString fittedTitle_;
    int fittedWidth_ = -1;
    QString titleShown_; // the first part, drawn as the frame's title
};

} // namespace app
