#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QGroupBox;
class QProgressBar;

namespace schedule {

// The status line (the title of the frame around the progress bar) and the bar, with one owner.
// The runs and the timer only say what happens; this decides what shows, in this order: a
// manual run, an automatic run, then the schedule's own line (a missed copy's line, the
// countdown, or that auto copy is off) with the countdown's bar.
class StatusLine : public QObject {
    Q_OBJECT

public:
    StatusLine(QGroupBox* frame, QProgressBar* bar, QObject* parent = nullptr);

    // The manual run, from its click until the pause after its "Done." is over: its line
    // ("Copying up files...", or lost history lines) and its bar (the walk's progress, with
    // the file being copied as the bar's text, or idle once the walk is over).
    void manualRunBegan(const QString& line);
    void setManualLine(const QString& line);
    // An empty `text` keeps the bar's text as it is.
    void setManualBar(int value, int maximum, const QString& text = {});
    void setManualBarIdle();
    void manualRunEnded();
    bool isManualRunOn() const { return manual_.has_value(); }

    // An automatic run: "Copy is running in background...", then its completion line.
    void autoRunBegan(const QString& line);
    void setAutoLine(const QString& line);
    void autoRunEnded();

    // The schedule's line and its bar: shown whenever no run has them.
    void setScheduleLine(const QString& line);
    void setScheduleBar(int maximum, std::optional<int> value);
    void setScheduleBarIdle();
    QString scheduleLine() const { return scheduleLine_; }

Q_SIGNALS:
    // The frame's title has just become `line`.
    void lineShown(const QString& line);

private:
    struct Bar {
        int minimum = 0;
        int maximum = 100;
        int value = 0;
        QString format;
    };
    struct Run {
        QString line;
        Bar bar;
    };
    void show();

    QGroupBox* frame_;
    QProgressBar* bar_;
    std::optional<Run> manual_;
    std::optional<QString> automatic_;
    QString scheduleLine_;
    Bar scheduleBar_;
};

} // namespace schedule
