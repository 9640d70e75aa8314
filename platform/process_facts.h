#pragma once

#include <QString>

#include <optional>

// What a process mark is made of, as each system tells it.
namespace platform::process {

// This boot of this machine: no other boot, here or elsewhere, has it. Empty where unknown.
QString bootId();
// When the process of that id started, in the system's own units; nullopt where there is no
// such process (any more).
std::optional<quint64> startOf(qint64 pid);
qint64 currentId();

} // namespace platform::process
