#include "schedule/schedule_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <array>

namespace schedule {

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SchedulePanel::SchedulePanel(QWidget* window)
    : QObject(window) {
    Frame3 = named(new QGroupBox(QStringLiteral("Copy Schedule"), window), "Frame3");
    Option1 = named(new QRadioButton(QStringLiteral(" Weekly:"), Frame3), "Option1");
    cboWeekly = named(new QComboBox(Frame3), "cboWeekly");
    cboWeekly->addItems({QStringLiteral("Sunday"), QStringLiteral("Monday"),
                         QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                         QStringLiteral("Thursday"), QStringLiteral("Friday"),
                         QStringLiteral("Saturday")});
    dtpWeekly = named(new QTimeEdit(Frame3), "dtpWeekly");
    dtpWeekly->setDisplayFormat(QStringLiteral("h:mm:ss AP"));
    Option2 = named(new QRadioButton(QStringLiteral("Daily:"), Frame3), "Option2");
    Option3 = named(new QRadioButton(QStringLiteral("Copy every:"), Frame3), "Option3");
    Option3->setChecked(true);
    Text1 = named(new QLineEdit(QStringLiteral("0"), Frame3), "Text1");
    Text2 = named(new QLineEdit(QStringLiteral("0"), Frame3), "Text2");
    Text3 = named(new QLineEdit(QStringLiteral("5"), Frame3), "Text3");
    Label1 = named(new QLabel(QStringLiteral("hour/s"), Frame3), "Label1");
    Label2 = named(new QLabel(QStringLiteral("minute/s"), Frame3), "Label2");
    Label3 = named(new QLabel(QStringLiteral("second/s"), Frame3), "Label3");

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
        grid->addWidget(fields[i], 3 + i, 1);
        grid->addWidget(labels[i], 3 + i, 2);
    }

    PushButton13 =
        named(new QPushButton(QStringLiteral("Turn On Auto Copy"), window), "PushButton13");
    Timer1 = named(new QTimer(this), "Timer1");
}

} // namespace schedule
