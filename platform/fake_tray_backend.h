#pragma once

#include "platform/tray_backend.h"

#include <QStringList>

namespace platform {

// Records what the program does with its icon; tests emit the clicks.
class FakeTrayBackend final : public TrayBackend {
    Q_OBJECT

public:
    bool available = true;
    bool shown = false;
    int adds = 0;
    QString tip;
    QIcon icon;
    QStringList balloons; // "title|text|msecs"

    bool isAvailable() const override { return available; }
    void add(const QString& t, const QIcon& i) override {
        ++adds;
        shown = true;
        tip = t;
        icon = i;
    }
    void remove() override { shown = false; }
    void setTip(const QString& t) override { tip = t; }
    void setIcon(const QIcon& i) override { icon = i; }
    void showBalloon(const QString& title, const QString& text, int msecs) override {
        balloons << title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(msecs);
    }
};

} // namespace platform
