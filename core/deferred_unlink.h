#pragma once

#include <QByteArray>

namespace core {

// Removes a name on a background thread. Freeing the blocks of a large file takes the kernel a
// while; a copy that replaced the file need not wait for it. Everything queued is removed
// before the program ends. `folder` is a descriptor (duplicated here) or AT_FDCWD.
void unlinkLater(int folder, const QByteArray& name);

// Waits until everything queued so far is removed.
void flushDeferredUnlinks();

} // namespace core
