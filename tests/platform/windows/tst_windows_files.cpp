#include "platform/file_calls.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <windows.h>

namespace files = platform::files;

namespace {

// A file as another program may hold it: open, and sharing nothing (or only reading) with
// anyone else until it lets go.
class HeldByAnother {
public:
    HeldByAnother(const QString& path, DWORD share) {
        handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                              GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~HeldByAnother() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HeldByAnother(const HeldByAnother&) = delete;
    HeldByAnother& operator=(const HeldByAnother&) = delete;
    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// What only Windows does to files: other programs that hold them.
class TestWindowsFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // A source another program holds without sharing cannot be read: that is said as such,
    // not as a missing file or a bad permission.
    void aFileHeldByAnotherProgramIsSaidToBeInUse() {
        const QString path = dir_.filePath("held.txt");
        QVERIFY(writeFile(path, "data"));
        HeldByAnother other(path, 0);
        QVERIFY(other.holds());
        QCOMPARE(files::openAt(files::kHere, QFile::encodeName(path).constData(), files::kRead),
                 -1);
        QCOMPARE(errno, EBUSY);
        QCOMPARE(files::errorText(errno), QString("in use by another program"));
    }

    // A file held open for reading by another program, which lets others read and write it but
    // not rename or remove it, keeps its content when a new copy cannot take its place.
    void aTargetHeldByAnotherProgramKeepsItsContent() {
        const QString target = dir_.filePath("target.txt");
        const QString fresh = dir_.filePath("fresh.txt");
        QVERIFY(writeFile(target, "old"));
        QVERIFY(writeFile(fresh, "new"));
        HeldByAnother other(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
        QVERIFY(other.holds());
        QCOMPARE(files::renameAt(files::kHere, QFile::encodeName(fresh).constData(), files::kHere,
                                 QFile::encodeName(target).constData()),
                 -1);
        QVERIFY(errno == EBUSY || errno == EACCES);
        QFile back(target);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("old"));
    }

    // Our own descriptors share everything: while this program holds a file, another can
    // still open it to read and write, as on Linux.
    void ourOwnOpensShareEverything() {
        const QString path = dir_.filePath("ours.txt");
        QVERIFY(writeFile(path, "ours"));
        const int fd =
            files::openAt(files::kHere, QFile::encodeName(path).constData(), files::kReadWrite);
        QVERIFY(fd >= 0);
        HeldByAnother other(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        QVERIFY(other.holds());
        files::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "tst_windows_files.moc"
