#include "platform/windows/native_messages.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace platform::windows {

namespace {

class MessageFilter final : public QAbstractNativeEventFilter {
public:
    explicit MessageFilter(std::function<void(const void*)> onMessage)
        : onMessage_(std::move(onMessage)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // The messages a window procedure gets; a posted one is seen there as well, after the
        // dispatcher's own look at it, so that one is not counted twice.
        if (eventType == "windows_generic_MSG")
            onMessage_(message);
        return false; // Qt handles every message as before
    }

private:
    std::function<void(const void*)> onMessage_;
};

} // namespace

void watchWindowMessages(QObject* context, std::function<void(const void* message)> onMessage) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto* filter = new MessageFilter(std::move(onMessage));
    app->installNativeEventFilter(filter);
    // The filter goes with its context, or with the application if that ends first.
    const auto remove = [filter] {
        if (QCoreApplication* a = QCoreApplication::instance())
            a->removeNativeEventFilter(filter);
        delete filter;
    };
    auto* done = new QObject(context);
    QObject::connect(done, &QObject::destroyed, remove);
}

} // namespace platform::windows
