#pragma once

#include <QByteArray>

namespace core {

// Removes a name on a background thread. Freeing the blocks of a large file takes the kernel a
// while; a copy that replaced the file need not wait for it. Everything queued is removed
// before the program ends. `folder` is a descriptor (duplicated here) or platform::files::kHere.
// `held`, when not -1, is a descriptor that holds a lock on the file; it is closed (here) once the
// name is gone.
void unlinkLater(int folder, const QByteArray& name, int held = -1);

// Waits until everything queued so far is removed.
void flushDeferredUnlinks();

} // namespace core
