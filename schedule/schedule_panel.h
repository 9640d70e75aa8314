#pragma once

#include "core/app_error.h"
#include "store/schedule_settings.h"

#include <QObject>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTimer;
class QWidget;

namespace platform {
class Clock;
class Prompts;
} // namespace platform

namespace schedule {

// The "Copy Schedule" frame: when automatic copies happen. It shows the stored schedule
// (store::ScheduleSettings) and passes every edit on to it, which stores it at once; a store that
// cannot be written is reported by the handler concerned, under the product's name for it, and
// the edit stands. The controls keep the product's names as their object names.
class SchedulePanel : public QObject {
    Q_OBJECT

public:
    using Unit = store::ScheduleSettings::Unit;

    struct Wiring {
        store::ScheduleSettings& schedule;
        platform::Prompts& prompts;
        const platform::Clock& clock;
        std::function<QString()> appTitle;
        core::ErrorSink reportError;
    };

    SchedulePanel(QWidget* window, Wiring wiring);

    QGroupBox* frame = nullptr;               // "Frame3"
    QRadioButton* weeklyChoice = nullptr;     // "Option1", " Weekly:"
    QComboBox* weekdayList = nullptr;         // "cboWeekly"
    QTimeEdit* timeEdit = nullptr;            // "dtpWeekly"
    QRadioButton* dailyChoice = nullptr;      // "Option2", "Daily:"
    QRadioButton* intervalChoice = nullptr;   // "Option3", "Copy every:"
    QLineEdit* intervalHoursEdit = nullptr;   // "Text1"
    QLineEdit* intervalMinutesEdit = nullptr; // "Text2"
    QLineEdit* intervalSecondsEdit = nullptr; // "Text3"
    QLabel* hoursLabel = nullptr;             // "Label1"
    QLabel* minutesLabel = nullptr;           // "Label2"
    QLabel* secondsLabel = nullptr;           // "Label3"
    QPushButton* autoCopyButton = nullptr;    // "PushButton13", run by AutoCopy
    QTimer* timer = nullptr;                  // "Timer1", run by AutoCopy

    // The choices' handlers ("Option1_Click" ...), also run by start-up for a stored choice.
    void onWeeklyChosen();
    void onDailyChosen();
    void onIntervalChosen();
    // The day list's and the time's ("cboWeekly_Change", "dtpWeekly_Change").
    void onWeekdayChosen();
    void onTimeChosen();

    // Start-up: the three choices, then the time and the day, then the period.
    void restoreChoice(core::Trap& trap);
    void restoreTimeAndDay(core::Trap& trap);
    void restorePeriod(core::Trap& trap);

    // Changes a number of the period as typing would ("Text1_Change" ...): it is stored, even
    // when it is what the field holds already.
    void changePeriod(Unit unit, const QString& text);
    QLineEdit* periodEdit(Unit unit) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Brings every control in line with the stored schedule.
    void showSchedule();
    void choose(store::ScheduleSettings::Kind kind, const QString& procedure);
    void chooseTime(const QTime& time);
    void chooseWeekday(int weekday);
    core::Trap trapFor(const QString& procedure) const;
    void checkNumeric(QLineEdit* field);
    // Returns true when the key is taken as typed already.
    bool typeOverWholeTime(QEvent* event);

    Wiring w_;
    bool askingForNumber_ = false;
    int digitLeftSection_ = -1; // the time's section the last digit was typed into
};

} // namespace schedule
