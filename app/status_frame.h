#pragma once

#include <QGroupBox>

namespace app {

// The frame around the progress bar, whose title is the status line. However long the line (a
// missed copy, a file name during a run), it never widens the window: the frame asks only for
// the room of what it holds, and a title wider than the frame is cut short with "..." and
// shown whole in the frame's tooltip.
class StatusFrame : public QGroupBox {
    Q_OBJECT

public:
    StatusFrame(const QString& title, QWidget* parent);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The width the frame needs for its contents alone.
    int contentsWidth() const;
};

} // namespace app
