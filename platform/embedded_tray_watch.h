#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace platform {

// The selection an embedded tray owns on the display's screen: _NET_SYSTEM_TRAY_S<screen>.
QByteArray embeddedTraySelection();

// Tells when the owner of the embedded (XEmbed) tray's selection changes on X11: a tray that
// starts, one that is killed or whose panel ends. The X server says so (XFixes selection
// events), so nothing is asked now and then. active() is false where it cannot be told that
// way (no X11, no XFixes): then the tray has to be looked at instead.
class EmbeddedTrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit EmbeddedTrayWatch(QObject* parent = nullptr);
    ~EmbeddedTrayWatch() override;

    bool active() const { return firstEvent_ >= 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void ownerChanged();

private:
    int firstEvent_ = -1; // where XFixes' events start; -1 while not watching
    std::uint32_t selection_ = 0;
};

} // namespace platform
