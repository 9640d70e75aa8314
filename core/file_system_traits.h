#pragma once

#include <QByteArrayView>
#include <QString>

#include <limits>

namespace core {

// What a destination's file system does with names, times and sizes, learnt rather than assumed:
// most sticks and external disks carry FAT32, exFAT or NTFS, whose rules are not those of the
// system disk.
struct FileSystemTraits {
    QString kind; // as people know it ("FAT32", "exFAT", "NTFS", "ext4"); empty when unknown
    // Names that differ only in letter case are one name (FAT, exFAT, NTFS as Windows uses it,
    // a case-folding ext4 folder).
    bool caseBlind = false;
    // How finely it keeps modification times: 2 s on FAT, 10 ms on exFAT, 100 ns on NTFS.
    qint64 timePrecisionNs = 1;
    qint64 largestFile = std::numeric_limits<qint64>::max();
    // Refuses the characters Windows refuses in names (\ : * ? " < > | and control
    // characters), and names that end with a dot or a space.
    bool windowsNames = false;
};

// Learns the file system of an open folder (any descriptor, one to name things by too): from what
// the system says of it, and the first time a disk is met in this process, from one small file
// written there and removed (whether names are case-blind, how finely times are kept). Safe to call
// from several threads.
FileSystemTraits learnFileSystem(int folder);

// Why the file system cannot hold a file of this name; empty when it can.
QString nameRefusal(const FileSystemTraits& traits, QByteArrayView name);
// Why the file system cannot hold a file of this size; empty when it can.
QString sizeRefusal(const FileSystemTraits& traits, qint64 size);
// A name as a case-blind file system compares it.
QByteArray caseFolded(QByteArrayView name);

} // namespace core
