#include "schedule/schedule_panel.h"

#include "core/history_log.h"
#include "core/schedule_math.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "store/keys.h"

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
#include <QTimeEdit>
#include <QTimer>

#include <array>
#include <utility>

namespace schedule {

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The choices and fields that keep their state in the store are named by their keys.
template <typename W>
W* named(W* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

QString truthText(bool on) {
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

SchedulePanel::SchedulePanel(QWidget* window, Wiring wiring)
    : QObject(window)
    , w_(std::move(wiring)) {
    Frame3 = named(new QGroupBox(QStringLiteral("Copy Schedule"), window), "Frame3");
    Option1 = named(new QRadioButton(QStringLiteral(" Weekly:"), Frame3), store::key::kOption1);
    cboWeekly = named(new QComboBox(Frame3), "cboWeekly");
    cboWeekly->addItems({QStringLiteral("Sunday"), QStringLiteral("Monday"),
                         QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                         QStringLiteral("Thursday"), QStringLiteral("Friday"),
                         QStringLiteral("Saturday")});
    dtpWeekly = named(new QTimeEdit(QTime(0, 0), Frame3), "dtpWeekly");
    // The time in the user's own form, 12 or 24 hours, the form the stored text has too.
    dtpWeekly->setDisplayFormat(core::longTimeFormat(QLocale()));
    Option2 = named(new QRadioButton(QStringLiteral("Daily:"), Frame3), store::key::kOption2);
    Option3 = named(new QRadioButton(QStringLiteral("Copy every:"), Frame3), store::key::kOption3);
    Option3->setChecked(true);
    Text1 = named(new QLineEdit(QStringLiteral("0"), Frame3), store::key::kText1);
    Text2 = named(new QLineEdit(QStringLiteral("0"), Frame3), store::key::kText2);
    Text3 = named(new QLineEdit(QStringLiteral("5"), Frame3), store::key::kText3);
    Label1 = named(new QLabel(QStringLiteral("hour/s"), Frame3), "Label1");
    Label2 = named(new QLabel(QStringLiteral("minute/s"), Frame3), "Label2");
    Label3 = named(new QLabel(QStringLiteral("second/s"), Frame3), "Label3");
    // Copy every is the designed choice: the picker and the day list start disabled.
    dtpWeekly->setEnabled(false);
    cboWeekly->setEnabled(false);

    auto* grid = new QGridLayout(Frame3);
    grid->addWidget(Option1, 0, 0);
    grid->addWidget(cboWeekly, 0, 1, 1, 2);
    grid->addWidget(Option2, 1, 0);
    grid->addWidget(dtpWeekly, 1, 1, 1, 2);
    grid->addWidget(Option3, 2, 0);
    const std::array<QLineEdit*, 3> fields{Text1, Text2, Text3};
    const std::array<QLabel*, 3> labels{Label1, Label2, Label3};
    for (int i = 0; i < 3; ++i) {
        fields[i]->setMaximumWidth(60);
        fields[i]->installEventFilter(this);
        grid->addWidget(fields[i], 3 + i, 1);
        grid->addWidget(labels[i], 3 + i, 2);
        connect(fields[i], &QLineEdit::textChanged, this,
                [this, field = fields[i]] { storeField(field); });
    }

    connect(Option1, &QRadioButton::clicked, this, &SchedulePanel::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &SchedulePanel::Option2_Click);
    connect(Option3, &QRadioButton::clicked, this, &SchedulePanel::Option3_Click);
    connect(cboWeekly, &QComboBox::activated, this, &SchedulePanel::cboWeekly_Change);
    connect(cboWeekly, &QComboBox::currentTextChanged, this, &SchedulePanel::cboWeekly_Change);
    connect(dtpWeekly, &QTimeEdit::timeChanged, this, &SchedulePanel::dtpWeekly_Change);
    dtpWeekly->installEventFilter(this);

    PushButton13 =
        named(new QPushButton(QStringLiteral("Turn On Auto Copy"), window), "PushButton13");
    Timer1 = named(new QTimer(this), "Timer1");
}

core::Calendar SchedulePanel::calendar() const {
    return {dtpWeekly->time(),
            Option1->isChecked() ? core::dayNumber(cboWeekly->currentText()) : 0};
}

std::int64_t SchedulePanel::SecondsUntilChosenTime() const {
    // To the copy that will really run: later today, or on the next day (of the week) that has
    // one, whatever the clocks do in between.
    const QDateTime now = w_.clock.now();
    const QDateTime second = now.addMSecs(-now.time().msec());
    return second.secsTo(calendar().nextDue(second));
}

void SchedulePanel::refreshSpan() {
    if (pickerHasTime_)
        ScheduleSpan = double(SecondsUntilChosenTime());
}

core::Trap SchedulePanel::trapFor(const QString& procedure) const {
    return core::Trap(w_.reportError, QStringLiteral("Form1"), procedure);
}

void SchedulePanel::storeOptions(core::Trap& trap, int firstLine, int lineStep) {
    // Each choice on its own: one that cannot be stored does not keep the others from it.
    int line = firstLine;
    for (QRadioButton* option : {Option1, Option2, Option3}) {
        trap.run(std::exchange(line, line + lineStep), [&] {
            w_.settings.WriteSetting(option->objectName(), truthText(option->isChecked()));
        });
    }
}

void SchedulePanel::Option1_Click() {
    core::Trap trap = trapFor(QStringLiteral("Option1_Click"));
    refreshSpan();
    dtpWeekly->setEnabled(true);
    cboWeekly->setEnabled(true);
    storeOptions(trap, 4);
}

void SchedulePanel::Option2_Click() {
    core::Trap trap = trapFor(QStringLiteral("Option2_Click"));
    refreshSpan();
    dtpWeekly->setEnabled(true);
    cboWeekly->setEnabled(false);
    storeOptions(trap, 4);
}

void SchedulePanel::Option3_Click() {
    core::Trap trap = trapFor(QStringLiteral("Option3_Click"));
    ElapsedSeconds = 0; // the countdown starts again from the full period
    dtpWeekly->setEnabled(false);
    cboWeekly->setEnabled(false);
    storeOptions(trap, 4);
}

void SchedulePanel::cboWeekly_Change() {
    core::Trap trap = trapFor(QStringLiteral("cboWeekly_Change"));
    trap.run(1, [&] { w_.settings.WriteSetting(store::key::kWeekly, cboWeekly->currentText()); });
}

void SchedulePanel::dtpWeekly_Change() {
    core::Trap trap = trapFor(QStringLiteral("dtpWeekly_Change"));
    pickerHasTime_ = true;
    trap.run(2, [&] {
        w_.settings.WriteSetting(store::key::kWeeklyTime, core::timeText(dtpWeekly->time()));
    });
    // In Weekly mode the span waits until Weekly is chosen again or auto copy is turned on.
    if (Option2->isChecked())
        refreshSpan();
}

void SchedulePanel::storeField(QLineEdit* field) {
    core::Trap trap = trapFor(field->objectName() + QStringLiteral("_Change"));
    trap.run(1, [&] { w_.settings.WriteSetting(field->objectName(), field->text()); });
}

void SchedulePanel::setField(QLineEdit* field, const QString& text) {
    if (field->text() == text)
        storeField(field); // an unchanged text is stored all the same
    else
        field->setText(text);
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
    field->setFocus();
}

bool SchedulePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dtpWeekly)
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
    const QLineEdit* edit = dtpWeekly->findChild<QLineEdit*>();
    if (!edit)
        return false;
    const QChar c = typed.at(0);
    if (edit->hasSelectedText() && edit->selectedText() == edit->text())
        dtpWeekly->setSelectedSection(dtpWeekly->sectionAt(0));
    if (c.isDigit()) {
        digitLeftSection_ = dtpWeekly->currentSectionIndex();
        return false;
    }
    if (c.isLetterOrNumber())
        return false;
    // A separator: swallowed when the digit before it has just moved the field on by itself.
    const bool movedOn = sectionBefore >= 0 && dtpWeekly->currentSectionIndex() > sectionBefore;
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    return movedOn && at > 0 && edit->text().at(at - 1) == c;
}

void SchedulePanel::restoreOptions(core::Trap& trap) {
    const std::array<std::pair<QRadioButton*, const char*>, 3> options{
        {{Option1, "0"}, {Option2, "0"}, {Option3, "1"}}};
    bool clicked = false;
    for (const auto& [option, fallback] : options) {
        trap.run(14, [&, option = option, fallback = fallback] {
            const QString stored =
                w_.settings.ReadSetting(option->objectName(), QLatin1String(fallback));
            const std::optional<bool> on = core::truthValue(stored);
            if (!on)
                throw core::AppException(
                    QStringLiteral("The stored choice %1 is not a truth value: %2")
                        .arg(option->objectName(), stored));
            // Turning on a choice that is off is a click on it; one already on runs nothing.
            if (*on && !option->isChecked()) {
                clicked = true;
                option->setChecked(true);
                if (option == Option1)
                    Option1_Click();
                else if (option == Option2)
                    Option2_Click();
                else
                    Option3_Click();
            }
        });
    }
    // Copy every, already chosen as the window opens, runs no click and so stores nothing: the
    // choices are stored all the same, so that the store holds what the window shows from the
    // first start on.
    if (!clicked)
        storeOptions(trap, 14, 0);
}

void SchedulePanel::restoreTimeAndDay(core::Trap& trap) {
    trap.run(15, [&] {
        const QString stored =
            w_.settings.ReadSetting(store::key::kWeeklyTime, core::timeText(w_.clock.now().time()));
        const std::optional<QTime> time = core::parseTimeText(stored);
        if (!time)
            throw core::AppException(
                QStringLiteral("The stored time %1 is not a time of day.").arg(stored));
        const QSignalBlocker quiet(dtpWeekly);
        dtpWeekly->setTime(*time);
        dtpWeekly_Change();
    });
    trap.run(15, [&] {
        const QString day = w_.settings.ReadSetting(store::key::kWeekly, QStringLiteral("Monday"));
        const int index = cboWeekly->findText(day);
        if (index < 0)
            throw core::AppException(QStringLiteral("The stored day %1 is no day.").arg(day));
        const QSignalBlocker quiet(cboWeekly);
        cboWeekly->setCurrentIndex(index);
        cboWeekly_Change();
    });
}

void SchedulePanel::restorePeriod(core::Trap& trap) {
    const std::array<std::pair<QLineEdit*, const char*>, 3> fields{
        {{Text1, "0"}, {Text2, "0"}, {Text3, "5"}}};
    for (const auto& [field, fallback] : fields) {
        trap.run(16, [&, field = field, fallback = fallback] {
            setField(field, w_.settings.ReadSetting(field->objectName(), QLatin1String(fallback)));
        });
    }
}

} // namespace schedule
