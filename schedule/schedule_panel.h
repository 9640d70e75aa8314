#pragma once

#include <QObject>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTimer;
class QWidget;

namespace schedule {

// The "Copy Schedule" frame, the auto-copy toggle and the one-second timer.
class SchedulePanel : public QObject {
    Q_OBJECT

public:
    explicit SchedulePanel(QWidget* window);

    QGroupBox* Frame3 = nullptr;
    QRadioButton* Option1 = nullptr;
    QComboBox* cboWeekly = nullptr;
    QTimeEdit* dtpWeekly = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* PushButton13 = nullptr; // "Turn On Auto Copy"
    QTimer* Timer1 = nullptr;
};

} // namespace schedule
