#pragma once

#include "app/form1.h"
#include "schedule/auto_copy.h"
#include "schedule/schedule_panel.h"
#include "tests/app/form_fixture.h"

#include <QGroupBox>
#include <QPushButton>

namespace testing {

// What the checks of the window's runs share.

inline QString statusLine(FormFixture& f) {
    return f.child<QGroupBox>("Frame2")->title();
}

inline QStringList logLines(const QString& log) {
    QString text = QString::fromLocal8Bit(TempDir::read(log));
    text.chop(2);
    return text.split("\r\n");
}

// A folder of two files and a destination for it.
struct TwoFiles {
    TempDir data;
    TwoFiles() {
        data.write("src/a.txt", "a");
        data.write("src/b.txt", "b");
        data.mkdir("dst");
    }
    QString folders() const { return testing::folderEntries({data.path("src/")}); }
    QString destinations() const { return data.path("dst/") + ";"; }
};

// Turns auto copy on, with the ticks left to the test.
inline void turnOnAutoCopy(FormFixture& f) {
    f.child<QPushButton>("PushButton13")->click();
    f.form->schedule().timer->stop();
}

// One tick of the auto-copy timer, a second later on the window's clock.
inline void tick(FormFixture& f) {
    f.clock.advance(1);
    f.form->autoCopy().onTimerTick();
}

// Ticks until the schedule falls due (a copy every five seconds, as a new window has it).
inline void tickUntilDue(FormFixture& f) {
    turnOnAutoCopy(f);
    for (int i = 0; i < 5; ++i)
        tick(f);
}

} // namespace testing
