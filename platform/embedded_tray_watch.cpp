/*
 * Watches the owner of the X11 system tray selection through XFixes selection events and queues
 * ownerChanged when it changes. The constructor does nothing unless the platform is xcb with
 * XFixes present and both the atom and the first screen are found. Only then does it set
 * firstEvent_, which active() reads, and install itself as a native event filter. The filter
 * passes every event on unconsumed.
 */
#include "platform/embedded_tray_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform {

// DISPLAY ":0.1" gives screen 1. ":0" gives 0, and so does "a.b:0", since a dot before the last
// colon belongs to the host name.
QByteArray embeddedTraySelection() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const int screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
    return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
}

EmbeddedTrayWatch::EmbeddedTrayWatch(QObject* parent)
    : QObject(parent) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // Selection events came with version 1; a client must say which version it speaks.
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 1, 0),
                                             nullptr));
    const QByteArray name = embeddedTraySelection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr);
    if (!atom)
        return;
    selection_ = atom->atom;
    std::free(atom);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Events are asked for on the first screen's root window.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return;
    xcb_xfixes_select_selection_input(connection, screen->root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Flushed so that the request reaches the server now and not with a later one.
    xcb_flush(connection);
    firstEvent_ = xfixes->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter is removed only if it was installed, and only while the application object still
// exists.
EmbeddedTrayWatch::~EmbeddedTrayWatch() {
    if (active() && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool EmbeddedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client and is masked off, so those match too.
    if ((event->response_type & ~0x80) != firstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection == selection_)
        QMetaObject::invokeMethod(this, &EmbeddedTrayWatch::ownerChanged, Qt::QueuedConnection);
    return false; // Qt may look at selections of its own
}

} // namespace platform
