#pragma once

#include "core/atomic_copy.h"
#include "platform/file_calls.h"

namespace core {

// Moves the data of an open source into an empty open target, in the kernel where it can: a
// reflink, then copy_file_range, then sendfile, then plain reads and writes (each only where
// CopyControl::routes allow it); a file with holes keeps them. Stops at the size the source had
// when it was looked at (`src`). Returns 0 or an errno value (ECANCELED when stopped); *used,
// when given, tells the way the data went.
int copyData(int in, int out, const platform::files::Status& src, const CopyControl& ctl,
             CopyRoute* used = nullptr);

// Before every chunk of data: gives the chunk hook its turn and answers whether to go on.
bool goOn(const CopyControl& ctl);

} // namespace core
