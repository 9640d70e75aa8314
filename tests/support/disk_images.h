#pragma once

#include <QString>
#include <QStringList>

namespace testing {

// A program's full path (on PATH or in /sbin, /usr/sbin), or empty.
QString tool(const char* program);

// Runs a program with its output silenced and answers its exit code (-1: it could not be run).
// By posix_spawn, not a fork: the race detector allows no new thread after a fork of a process
// with threads, and a copy run starts its writers.
int execute(const QString& program, const QStringList& args);

// Makes a disk image file of `size` bytes with a file system of `kind` ("ext4", "exfat",
// "ntfs") named `label`, and mounts it at `point` through a loop device, by the kernel or by the
// FUSE driver Debian has for it (exfat-fuse, ntfs-3g). Answers why that could not be done here,
// for a check to skip with; empty when it is mounted. Needs root, in a mount namespace of the
// check's own (privateMounts).
QString mountImage(const QString& image, const QString& kind, const QString& label,
                   const QString& point, qint64 size = qint64(32) << 20);

} // namespace testing
