#pragma once

#include <QApplication>
#include <QCursor>

namespace app {

// The window's one busy pointer: the hourglass over everything while a long operation runs.
// Removal gestures ask it before they act.
class BusyState {
public:
    ~BusyState() {
        while (depth_ > 0)
            end();
    }
    void begin() {
        if (depth_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void end() {
        if (depth_ > 0 && --depth_ == 0)
            QApplication::restoreOverrideCursor();
    }
    bool isBusy() const { return depth_ > 0; }

private:
    int depth_ = 0;
};

} // namespace app
