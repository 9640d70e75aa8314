#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// Tells when a file system is mounted or unmounted anywhere this process can see: the kernel
// marks its mount table changed, so nothing is polled on a timer. On Windows, where no program
// without a window hears of volumes coming and going, the volumes are looked at every two
// seconds instead (windows/mount_watch.cpp).
class MountWatch : public QObject {
    Q_OBJECT

public:
    explicit MountWatch(QObject* parent = nullptr,
                        const QString& table = QStringLiteral("/proc/self/mountinfo"));
    ~MountWatch() override;

    // The table could be watched (always, on Windows).
    bool isWatching() const { return fd_ >= 0; }

Q_SIGNALS:
    void changed();

private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
