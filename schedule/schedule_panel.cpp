#include "schedule/schedule_panel.h"

#include "core/history_log.h"
#include "core/schedule_math.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>

#include <array>
#include <utility>

namespace schedule {

namespace {

using Kind = store::ScheduleSettings::Kind;

const QString kTurnOn = QStringLiteral("Turn On Auto Copy");
const QString kTurnOff = QStringLiteral("Turn Off Auto Copy");

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SchedulePanel::SchedulePanel(QWidget* window, Wiring wiring)
    : QObject(window)
    , w_(std::move(wiring)) {
    frame = named(new QGroupBox(QStringLiteral("Copy Schedule"), window), "Frame3");
    weeklyChoice = named(new QRadioButton(QStringLiteral(" Weekly:"), frame), "Option1");
    weekdayList = named(new QComboBox(frame), "cboWeekly");
    for (const int day : {7, 1, 2, 3, 4, 5, 6}) // Sunday first
        weekdayList->addItem(core::weekdayName(day), day);
    timeEdit = named(new QTimeEdit(QTime(0, 0), frame), "dtpWeekly");
    // The time in the user's own form, 12 or 24 hours, the form the stored text has too.
    timeEdit->setDisplayFormat(core::longTimeFormat(QLocale()));
    dailyChoice = named(new QRadioButton(QStringLiteral("Daily:"), frame), "Option2");
    intervalChoice = named(new QRadioButton(QStringLiteral("Copy every:"), frame), "Option3");
    intervalHoursEdit = named(new QLineEdit(frame), "Text1");
    intervalMinutesEdit = named(new QLineEdit(frame), "Text2");
    intervalSecondsEdit = named(new QLineEdit(frame), "Text3");
    hoursLabel = named(new QLabel(QStringLiteral("hour/s"), frame), "Label1");
    minutesLabel = named(new QLabel(QStringLiteral("minute/s"), frame), "Label2");
    secondsLabel = named(new QLabel(QStringLiteral("second/s"), frame), "Label3");

    auto* grid = new QGridLayout(frame);
    grid->addWidget(weeklyChoice, 0, 0);
    grid->addWidget(weekdayList, 0, 1, 1, 2);
    grid->addWidget(dailyChoice, 1, 0);
    grid->addWidget(timeEdit, 1, 1, 1, 2);
    grid->addWidget(intervalChoice, 2, 0);
    const std::array<QLabel*, 3> labels{hoursLabel, minutesLabel, secondsLabel};
    for (const Unit unit : store::ScheduleSettings::kUnits) {
        QLineEdit* field = periodEdit(unit);
        const int row = 3 + int(unit);
        field->setMaximumWidth(60);
        field->installEventFilter(this);
        grid->addWidget(field, row, 1);
        grid->addWidget(labels[std::size_t(unit)], row, 2);
        connect(field, &QLineEdit::textChanged, this,
                [this, unit](const QString& text) { changePeriod(unit, text); });
    }

    connect(weeklyChoice, &QRadioButton::clicked, this, &SchedulePanel::onWeeklyChosen);
    connect(dailyChoice, &QRadioButton::clicked, this, &SchedulePanel::onDailyChosen);
    connect(intervalChoice, &QRadioButton::clicked, this, &SchedulePanel::onIntervalChosen);
    connect(weekdayList, &QComboBox::activated, this, &SchedulePanel::onWeekdayChosen);
    connect(weekdayList, &QComboBox::currentTextChanged, this, &SchedulePanel::onWeekdayChosen);
    connect(timeEdit, &QTimeEdit::timeChanged, this, &SchedulePanel::onTimeChosen);
    timeEdit->installEventFilter(this);

    autoCopyButton = named(new QPushButton(kTurnOn, window), "PushButton13");
    timer = named(new QTimer(this), "Timer1");

    showSchedule();
    connect(&w_.schedule, &store::ScheduleSettings::changed, this, &SchedulePanel::showSchedule);
}

QLineEdit* SchedulePanel::periodEdit(Unit unit) const {
    switch (unit) {
    case Unit::Hours:
        return intervalHoursEdit;
    case Unit::Minutes:
        return intervalMinutesEdit;
    case Unit::Seconds:
        break;
    }
    return intervalSecondsEdit;
}

void SchedulePanel::showSchedule() {
    const store::ScheduleSettings& s = w_.schedule;
    // The choice's own signal goes out: whoever follows the chosen one (the tab order) hears it.
    QRadioButton* chosen = s.kind() == Kind::Weekly  ? weeklyChoice
                           : s.kind() == Kind::Daily ? dailyChoice
                                                     : intervalChoice;
    if (!chosen->isChecked())
        chosen->setChecked(true);
    // Copy every needs neither the time nor the day; Daily needs no day.
    timeEdit->setEnabled(s.kind() != Kind::Interval);
    weekdayList->setEnabled(s.kind() == Kind::Weekly);
    if (const int day = weekdayList->findData(s.weekday()); day != weekdayList->currentIndex()) {
        const QSignalBlocker quiet(weekdayList);
        weekdayList->setCurrentIndex(day);
    }
    if (timeEdit->time() != s.time()) {
        const QSignalBlocker quiet(timeEdit);
        timeEdit->setTime(s.time());
    }
    for (const Unit unit : store::ScheduleSettings::kUnits) {
        QLineEdit* field = periodEdit(unit);
        if (field->text() != s.periodText(unit)) {
            const QSignalBlocker quiet(field);
            field->setText(s.periodText(unit));
        }
    }
    const QString caption = s.autoCopyOn() ? kTurnOff : kTurnOn;
    if (autoCopyButton->text() != caption)
        autoCopyButton->setText(caption);
}

core::Trap SchedulePanel::trapFor(const QString& procedure) const {
    return core::Trap(w_.reportError, QStringLiteral("Form1"), procedure);
}

void SchedulePanel::choose(Kind kind, const QString& procedure) {
    core::Trap trap = trapFor(procedure);
    w_.schedule.setKind(kind, trap, 4);
}

void SchedulePanel::onWeeklyChosen() {
    choose(Kind::Weekly, QStringLiteral("Option1_Click"));
}

void SchedulePanel::onDailyChosen() {
    choose(Kind::Daily, QStringLiteral("Option2_Click"));
}

void SchedulePanel::onIntervalChosen() {
    choose(Kind::Interval, QStringLiteral("Option3_Click"));
}

void SchedulePanel::chooseWeekday(int weekday) {
    trapFor(QStringLiteral("cboWeekly_Change")).run(1, [&] { w_.schedule.setWeekday(weekday); });
}

void SchedulePanel::onWeekdayChosen() {
    chooseWeekday(weekdayList->currentData().toInt());
}

void SchedulePanel::chooseTime(const QTime& time) {
    trapFor(QStringLiteral("dtpWeekly_Change")).run(2, [&] { w_.schedule.setTime(time); });
}

void SchedulePanel::onTimeChosen() {
    chooseTime(timeEdit->time());
}

void SchedulePanel::changePeriod(Unit unit, const QString& text) {
    trapFor(periodEdit(unit)->objectName() + QStringLiteral("_Change")).run(1, [&] {
        w_.schedule.setPeriodText(unit, text);
    });
}

void SchedulePanel::checkNumeric(QLineEdit* field) {
    if (askingForNumber_ || core::isNumber(field->text()))
        return;
    // Only a move to another control of this window asks. The focus gone to another program,
    // into a dialog, or nowhere because the window went into the tray: the user has not left
    // the field for another one, and a message would pop up over whatever they turned to.
    const QWidget* now = QApplication::focusWidget();
    if (!now || now == field || now->window() != field->window())
        return;
    askingForNumber_ = true;
    w_.prompts.message(QStringLiteral("Must be a numeric entry."), w_.appTitle());
    askingForNumber_ = false;
    // Selected here too: the focus may come back with the window's activation after the box,
    // which the focus filter leaves alone.
    field->setFocus();
    field->selectAll();
}

bool SchedulePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == timeEdit)
        return typeOverWholeTime(event) || QObject::eventFilter(watched, event);
    auto* field = qobject_cast<QLineEdit*>(watched);
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (!field || (!focusIn && event->type() != QEvent::FocusOut))
        return QObject::eventFilter(watched, event);
    // The window becoming active or inactive, or a popup opening, moves no focus between the
    // window's controls: a field being typed into keeps its cursor and is not checked.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QObject::eventFilter(watched, event);
    if (focusIn) {
        // After the click that brought the focus has placed the cursor.
        QTimer::singleShot(0, field, &QLineEdit::selectAll);
    } else if (!askingForNumber_) {
        // Once the focus has moved on, ask; then bring it back.
        QTimer::singleShot(0, this, [this, field] { checkNumeric(field); });
    }
    return QObject::eventFilter(watched, event);
}

bool SchedulePanel::typeOverWholeTime(QEvent* event) {
    // A time edit reads what is typed section by section (hours, a separator, minutes, ...).
    // Two of its habits keep a whole time typed in the field's own form from going in: typed
    // over the whole text selected, the first digit is refused; and a section filled up moves on
    // to the next by itself, so the separator typed after it moves on once more. So typing over
    // the whole text starts by selecting the first section, and a separator right after such a
    // move is taken as already typed.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A modifier pressed on its own types nothing: Shift goes down before the ":" it makes on
    // most keyboards, between the digit and the separator it must be matched with.
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return false;
    default:
        break;
    }
    const QString typed = key->text();
    const int sectionBefore = std::exchange(digitLeftSection_, -1);
    if (typed.size() != 1 || !typed.at(0).isPrint() ||
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QLineEdit* edit = timeEdit->findChild<QLineEdit*>();
    if (!edit)
        return false;
    const QChar c = typed.at(0);
    if (edit->hasSelectedText() && edit->selectedText() == edit->text())
        timeEdit->setSelectedSection(timeEdit->sectionAt(0));
    if (c.isDigit()) {
        digitLeftSection_ = timeEdit->currentSectionIndex();
        return false;
    }
    if (c.isLetterOrNumber())
        return false;
    // A separator: swallowed when the digit before it has just moved the field on by itself.
    const bool movedOn = sectionBefore >= 0 && timeEdit->currentSectionIndex() > sectionBefore;
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    return movedOn && at > 0 && edit->text().at(at - 1) == c;
}

void SchedulePanel::restoreChoice(core::Trap& trap) {
    const std::optional<Kind> stored =
        w_.schedule.storedKind([&](const QString& problem) { trap.report(14, problem); });
    // Turning on a choice that is off is a click on it. One already on runs nothing, and the
    // choices are stored all the same, so that the store holds what the window shows from the
    // first start on.
    if (!stored || *stored == w_.schedule.kind()) {
        w_.schedule.storeKind(trap, 14, 0);
        return;
    }
    switch (*stored) {
    case Kind::Weekly:
        onWeeklyChosen();
        break;
    case Kind::Daily:
        onDailyChosen();
        break;
    case Kind::Interval:
        onIntervalChosen();
        break;
    }
}

void SchedulePanel::restoreTimeAndDay(core::Trap& trap) {
    trap.run(15, [&] {
        const store::Stored<QTime> stored = w_.schedule.storedTime();
        // None stored: the time of day now, as the field shows it.
        const std::optional<QTime> time =
            stored.missing ? core::parseTimeText(core::timeText(w_.clock.now().time()))
                           : stored.value;
        if (!time)
            throw core::AppException(
                QStringLiteral("The stored time %1 is not a time of day.").arg(stored.text));
        chooseTime(*time);
    });
    trap.run(15, [&] {
        const store::Stored<int> day = w_.schedule.storedWeekday();
        if (!day.value)
            throw core::AppException(QStringLiteral("The stored day %1 is no day.").arg(day.text));
        chooseWeekday(*day.value);
    });
}

void SchedulePanel::restorePeriod(core::Trap& trap) {
    for (const Unit unit : store::ScheduleSettings::kUnits)
        trap.run(16, [&] { changePeriod(unit, w_.schedule.storedPeriodText(unit)); });
}

} // namespace schedule
