/*
 * Builds a whole schedule setup on one plain widget: fake settings, prompts and clock, the status
 * line, SchedulePanel, AutoCopy and CatchUpChoice, wired to one another. Errors from every part
 * are collected in errors. Each copy AutoCopy asks for adds to copies and ends at once, or waits
 * for finishCopy when holdCopy is set. The constructor gives AutoCopy a memory that writes timer
 * notes and misses into plain fields. Tests drive it with turnOn, tick and chooseDaily and read
 * the status text through line.
 */
#pragma once

#include "core/app_error.h"
#include "platform/fake_clock.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "schedule/auto_copy.h"
#include "schedule/catch_up_choice.h"
#include "schedule/schedule_panel.h"
#include "schedule/status_line.h"
#include "store/schedule_settings.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

namespace testing {

// The schedule frame and the timer of a window, on a fake clock; copies are counted.
struct Schedule {
    QWidget window;
    platform::FakeSettings settings;
    platform::FakePrompts prompts;
    platform::FakeClock clock{QDateTime(QDate(2021, 9, 1), QTime(9, 0, 0))}; // a Wednesday
    // Owned by window through the parent; its title is the text that line() returns.
    QGroupBox* status = new QGroupBox("status", &window);
    QProgressBar* bar = new QProgressBar(&window);
    schedule::StatusLine statusLine{status, bar};
    QList<core::AppError> errors;
    int copies = 0;
    // When set, the copy callback keeps done in finishCopy instead of calling it, so a test can
    // act while a copy is under way.
    bool holdCopy = false;
    std::function<void()> finishCopy;
    // Members are built in declaration order, and model takes settings while panel, autoCopy and
    // catchUp take model and each other, so moving these lines would hand them an unbuilt object.
    store::ScheduleSettings model{settings};
    schedule::SchedulePanel panel{&window,
                                  {model, prompts, clock, [] { return QString("Replicanto"); },
                                   [this](const core::AppError& e) {
                                       errors << e;
                                   }}};
    schedule::AutoCopy autoCopy{{panel, statusLine, model, clock,
                                 [this](const std::function<void()>& done) {
                                     ++copies;
                                     if (holdCopy)
                                         finishCopy = done;
                                     else
                                         done();
                                 },
                                 [this](const core::AppError& e) {
                                     errors << e;
                                 }}};

    schedule::CatchUpChoice catchUp{panel.frame, model, [this](const core::AppError& e) {
                                        errors << e;
                                    }};
    QList<QDateTime> missed; // the due moments told as missed
    QStringList missedLines; // and what was said of each
    int takenBack = 0;       // of those, how many were then taken back
    QDateTime timerSeen;     // as recorded
    QList<QDateTime> timerNotes;

    Schedule() {
        schedule::AutoCopy::Memory memory;
        memory.lastTimerSeen = [this] {
            return timerSeen;
        };
        memory.timerSeen = [this](const QDateTime& when) {
            timerSeen = when;
            timerNotes << when;
        };
        memory.missed = [this](const QDateTime& due, const QString& said) {
            missed << due;
            missedLines << said;
        };
        memory.missesTakenBack = [this](const QDateTime& due, int count) {
            // A taking back counts only if it names the newest told miss and no more than are
            // still outstanding: with two misses told and none taken back, a count of 2 is
            // accepted and a further 1 then fails.
            if (due == missed.value(missed.size() - 1) && count <= missed.size() - takenBack)
                takenBack += count;
            else
                takenBack = -1000; // not misses that were told: the check sees it
        };
        autoCopy.setMemory(std::move(memory));
    }

    void turnOn() {
        // Checks the button offers turning on first, since a click toggles and would otherwise
        // quietly turn the schedule off.
        QCOMPARE(panel.autoCopyButton->text(), "Turn On Auto Copy");
        panel.autoCopyButton->click();
    }
    // One tick, `seconds` after the previous one.
    void tick(double seconds = 1.0) {
        // The clock moves first so the tick reads the new time.
        clock.advance(seconds);
        autoCopy.onTimerTick();
    }
    QString line() const { return status->title(); }
    void chooseDaily(QTime at) {
        panel.timeEdit->setTime(at);
        panel.dailyChoice->click();
    }
};

} // namespace testing
