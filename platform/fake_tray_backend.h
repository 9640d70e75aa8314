#pragma once

#include "platform/tray_backend.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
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
    QStringList notices;  // "title|text"
    int balloonsHidden = 0;
    QPointer<QMenu> menu;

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
    void hideBalloon() override { ++balloonsHidden; }
    void showNotice(const QString& title, const QString& text) override {
        notices << title + QLatin1Char('|') + text;
    }
    void setMenu(QMenu* m) override { menu = m; }

    // The menu as the desktop would show it now: the visible items, "-" for a separator and
    // "(off)" after an item that cannot be chosen.
    QStringList menuItems() const {
        QStringList out;
        if (!menu)
            return out;
        for (const QAction* a : menu->actions()) {
            if (!a->isVisible())
                continue;
            if (a->isSeparator())
                out << QStringLiteral("-");
            else
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return out;
    }
    // Chooses the visible, enabled item with this text, as a click in the menu does; false when
    // there is none.
    bool choose(const QString& text) const {
        if (!menu)
            return false;
        for (QAction* a : menu->actions())
            if (a->text() == text && a->isVisible() && a->isEnabled()) {
                a->trigger();
                return true;
            }
        return false;
    }
};

} // namespace platform
