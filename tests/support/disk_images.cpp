/*
 * Gives checks real file systems to work on. mountImage picks the recipe for the requested kind
 * and finds its mkfs tool and mount with tool(). It then makes the image file at the given size,
 * formats it and mounts it through a loop device, running each program with execute(). Every
 * failure comes back as a reason string for a check to skip with, and an empty string means the
 * image is mounted.
 */
#include "tests/support/disk_images.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing {

QString tool(const char* program) {
    const QString name = QString::fromLatin1(program);
    const QString found = QStandardPaths::findExecutable(name);
    // PATH is tried first, then /sbin and /usr/sbin, which may be missing from PATH.
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/sbin", "/usr/sbin"}) : found;
}

int execute(const QString& program, const QStringList& args) {
    QList<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : args)
        bytes << QFile::encodeName(a);
    // argv points into `bytes`, which lives until the call ends.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only the child's standard output and error go to /dev/null.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (error != 0)
        return -1;
    int status = 0;
    // A child ended by a signal counts as -1, like one that could not be run.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QString mountImage(const QString& image, const QString& kind, const QString& label,
                   const QString& point, qint64 size) {
    // Each kind's mkfs options end with the label flag, so the label must follow them. mountType
    // picks a FUSE driver and is empty for ext4, which the kernel mounts.
    struct Way {
        const char* kind;
        const char* mkfs;
        QStringList options; // before the label
        QStringList mountType;
    };
    const Way ways[] = {
        {"ext4", "mkfs.ext4", {"-q", "-F", "-L"}, {}},
        {"exfat", "mkfs.exfat", {"-L"}, {"-t", "exfat-fuse"}},
        {"ntfs", "mkfs.ntfs", {"-q", "-F", "-f", "-L"}, {"-t", "ntfs-3g"}},
    };
    // This check comes before kind matching, so a non-root run reports root even for an unknown
    // kind.
    if (::geteuid() != 0)
        return QStringLiteral("needs root for loop devices");
    for (const Way& way : ways) {
        if (kind != QLatin1String(way.kind))
            continue;
        const QString mkfs = tool(way.mkfs);
        const QString mount = tool("mount");
        if (mkfs.isEmpty() || mount.isEmpty())
            return QStringLiteral("needs %1 and mount").arg(QLatin1String(way.mkfs));
        QFile file(image);
        // The default size, 32 << 20, is 33554432 bytes (32 MiB).
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return QStringLiteral("cannot make %1").arg(image);
        file.close();
        // For ext4 this runs: mkfs.ext4 -q -F -L label image.
        if (execute(mkfs, way.options + QStringList{label, image}) != 0)
            return QStringLiteral("%1 failed").arg(QLatin1String(way.mkfs));
        // With -o loop, mount sets up the loop device itself.
        if (execute(mount, way.mountType + QStringList{"-o", "loop", image, point}) != 0)
            return QStringLiteral("%1 images cannot be mounted here").arg(kind);
        return {};
    }
    return QStringLiteral("no way to make %1").arg(kind);
}

} // namespace testing
