#pragma once

#include "core/app_error.h"
#include "core/schedule_math.h"

#include <QObject>

#include <cstdint>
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
class Settings;
} // namespace platform

namespace schedule {

// The "Copy Schedule" frame: when automatic copies happen. Every edit is stored at once; the
// frame keeps ScheduleSpan and ElapsedSeconds as the auto-copy timer expects them. A store that
// cannot be written is reported by the handler concerned, and the edit stands.
class SchedulePanel : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        platform::Settings& settings;
        platform::Prompts& prompts;
        const platform::Clock& clock;
        std::function<QString()> appTitle;
        core::ErrorSink reportError;
    };

    SchedulePanel(QWidget* window, Wiring wiring);

    QGroupBox* Frame3 = nullptr;
    QRadioButton* Option1 = nullptr; // " Weekly:"
    QComboBox* cboWeekly = nullptr;
    QTimeEdit* dtpWeekly = nullptr;
    QRadioButton* Option2 = nullptr; // "Daily:"
    QRadioButton* Option3 = nullptr; // "Copy every:"
    QLineEdit* Text1 = nullptr;      // hours
    QLineEdit* Text2 = nullptr;      // minutes
    QLineEdit* Text3 = nullptr;      // seconds
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* PushButton13 = nullptr; // the auto-copy toggle, run by AutoCopy
    QTimer* Timer1 = nullptr;

    // Seconds of the Weekly/Daily countdown's span, or the Copy-every period.
    double ScheduleSpan = 0;
    // Seconds since the last copy (Copy every); recomputed each tick in Weekly and Daily.
    std::int32_t ElapsedSeconds = 0;

    // When Weekly or Daily copies fall due, as the controls stand.
    core::Calendar calendar() const;
    // Whole seconds from now until the next Weekly or Daily copy.
    std::int64_t SecondsUntilChosenTime() const;
    // The picker holds a time of day (not yet at start-up, before the stored one arrives).
    bool pickerHasTime() const { return pickerHasTime_; }

    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void cboWeekly_Change();
    void dtpWeekly_Change();

    // Start-up: the three choices, then the time and the day, then the period fields.
    void restoreOptions(core::Trap& trap);
    void restoreTimeAndDay(core::Trap& trap);
    void restorePeriod(core::Trap& trap);

    // Sets a period field as a user change would (the change is stored).
    void setField(QLineEdit* field, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSpan();
    // Stores the three choices, reporting them at firstLine, firstLine + lineStep, ...
    void storeOptions(core::Trap& trap, int firstLine, int lineStep = 1);
    core::Trap trapFor(const QString& procedure) const;
    void storeField(QLineEdit* field);
    void checkNumeric(QLineEdit* field);
    // Returns true when the key is taken as typed already.
    bool typeOverWholeTime(QEvent* event);

    Wiring w_;
    bool pickerHasTime_ = false;
    bool askingForNumber_ = false;
    int digitLeftSection_ = -1; // the time's section the last digit was typed into
};

} // namespace schedule
