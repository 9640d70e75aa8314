#pragma once

#include <QString>

namespace platform {

// Names a running process on this machine beyond its id, which the system hands out again: the
// id, the boot it runs in and the moment it started ("4242 6f1c2e8a-… 1234567"). Where a lock
// cannot show that a process is alive (a state folder on a file system without locks), its mark
// can.
QString thisProcessMark();

// Whether the process `mark` names still runs. A mark of another boot, or not of the form
// thisProcessMark() gives, names none.
bool processAlive(const QString& mark);

// Whether `mark` has the form thisProcessMark() gives.
bool isProcessMark(const QString& mark);

} // namespace platform
