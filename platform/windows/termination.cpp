#include "platform/termination.h"

#include "platform/windows/native_messages.h"

#include <QObject>
#include <QPointer>

#include <windows.h>

namespace platform {

namespace {

// The console's control events come on a thread the system starts for each; the request is
// handed to the context's thread. One context at a time: the window of the program.
QPointer<QObject> requestContext;
std::function<void()> requestHandler;

void request() {
    if (QObject* context = requestContext.data())
        QMetaObject::invokeMethod(context, [] {
            if (requestHandler)
                requestHandler();
        });
}

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE; // a signing out or a shutdown reaches the windows as WM_ENDSESSION
    request();
    if (event == CTRL_CLOSE_EVENT)
        ::Sleep(4500); // Windows ends the program after about five seconds: time to close
    return TRUE;
}

} // namespace

void onTerminationRequest(QObject* context, std::function<void()> onRequest) {
    requestContext = context;
    requestHandler = onRequest;
    ::SetConsoleCtrlHandler(onControl, TRUE);
    // The session ends: each window hears WM_ENDSESSION, and once the last has answered
    // Windows may end the program at any moment. So the request is answered right there,
    // once per ending however many windows hear of it.
    auto ended = std::make_shared<bool>(false);
    windows::watchWindowMessages(
        context, [onRequest = std::move(onRequest), ended](const void* message) {
            const MSG* msg = static_cast<const MSG*>(message);
            if (msg->message == WM_QUERYENDSESSION)
                *ended = false; // a new ending asks again; one that was called off does not count
            if (msg->message != WM_ENDSESSION || msg->wParam == FALSE || *ended)
                return;
            *ended = true;
            onRequest();
        });
}

} // namespace platform
