#include "platform/file_calls.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace files = platform::files;

namespace {

// A descriptor closed at the end of the scope.
struct Open {
    int fd;
    explicit Open(int descriptor)
        : fd(descriptor) {}
    ~Open() {
        if (fd >= 0)
            files::close(fd);
    }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
};

constexpr unsigned kNew = files::kWrite | files::kCreate | files::kExclusive;

QByteArray readAll(int folder, const char* name) {
    Open file(files::openAt(folder, name, files::kRead));
    if (file.fd < 0)
        return "(cannot open)";
    QByteArray bytes;
    char buffer[256];
    for (std::int64_t n; (n = files::read(file.fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

bool writeFile(int folder, const char* name, const QByteArray& bytes) {
    Open file(files::openAt(folder, name, kNew));
    return file.fd >= 0 && files::write(file.fd, bytes.constData(), bytes.size()) == bytes.size();
}

} // namespace

// What the copy engine relies on of each system's file calls: the same answers on Linux and,
// under Wine or on Windows, from Windows' own calls.
class TestFileCalls : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> temp_; // a new one for each test
    QTemporaryDir* dir() { return &*temp_; }
    int folder_ = -1;

private Q_SLOTS:
    void init() {
        temp_.emplace();
        QVERIFY(temp_->isValid());
        folder_ = files::openAt(files::kHere, QFile::encodeName(temp_->path()).constData(),
                                files::kPathOnly | files::kFolder);
        QVERIFY(folder_ >= 0);
    }
    void cleanup() {
        files::close(folder_);
        folder_ = -1;
    }

    // A new name is made only once; a rename puts the new file in place of the old one, and
    // one that must not replace leaves the old one alone.
    void namesAreMadeOnceAndReplacedWhole() {
        QVERIFY(writeFile(folder_, "target", "old"));
        QCOMPARE(files::openAt(folder_, "target", kNew), -1);
        QCOMPARE(errno, EEXIST);
        QVERIFY(writeFile(folder_, "new", "new data"));
        QCOMPARE(files::renameNoReplace(folder_, "new", folder_, "target"), -1);
        QCOMPARE(errno, EEXIST);
        QCOMPARE(readAll(folder_, "target"), QByteArray("old"));
        QCOMPARE(files::renameAt(folder_, "new", folder_, "target"), 0);
        QCOMPARE(readAll(folder_, "target"), QByteArray("new data"));
        files::Status gone;
        QCOMPARE(files::statusAt(folder_, "new", &gone, false), -1);
        QCOMPARE(errno, ENOENT);
    }

    // What a file is, where it is and when it changed, looked at through a path and through a
    // descriptor alike; times kept to a tenth of a microsecond.
    void statusTellsKindPlaceAndTimes() {
        QVERIFY(writeFile(folder_, "file", "12345"));
        QCOMPARE(files::makeFolder(QFile::encodeName(dir()->filePath("sub")).constData(), 0700), 0);
        files::Status file;
        files::Status sub;
        QCOMPARE(files::statusAt(folder_, "file", &file, false), 0);
        QCOMPARE(files::statusAt(folder_, "sub", &sub, true), 0);
        QVERIFY(file.isFile() && sub.isFolder());
        QCOMPARE(file.size, 5);
        QVERIFY(file.ownedByUs);
        QVERIFY(!file.sameFileAs(sub) && file.device == sub.device);

        Open opened(files::openAt(folder_, "file", files::kWrite));
        QVERIFY(opened.fd >= 0);
        const std::int64_t when = 1700000001LL * 1000000000 + 512345600;
        QCOMPARE(files::setTimes(opened.fd, files::kKeepTime, when), 0);
        files::Status byDescriptor;
        files::Status byPath;
        QCOMPARE(files::statusOf(opened.fd, &byDescriptor), 0);
        QCOMPARE(files::status(QFile::encodeName(dir()->filePath("file")).constData(), &byPath), 0);
        QVERIFY(byDescriptor.sameFileAs(byPath));
        QCOMPARE(byPath.modifiedNs, when);
    }

    // Data goes where it is put; a file is cut to a size and flushed.
    void dataAtPlacesTruncatedAndFlushed() {
        Open out(files::openAt(folder_, "data", kNew | files::kReadWrite));
        QVERIFY(out.fd >= 0);
        QCOMPARE(files::writeAt(out.fd, "world", 5, 6), 5);
        QCOMPARE(files::writeAt(out.fd, "hello ", 6, 0), 6);
        char back[11] = {};
        QCOMPARE(files::readAt(out.fd, back, 11, 0), 11);
        QCOMPARE(QByteArray(back, 11), QByteArray("hello world"));
        QCOMPARE(files::truncate(out.fd, 5), 0);
        QCOMPARE(files::syncData(out.fd), 0);
        files::Status st;
        QCOMPARE(files::statusOf(out.fd, &st), 0);
        QCOMPARE(st.size, 5);
        Open whole(files::openAt(folder_, ".", files::kFolder));
        QVERIFY(whole.fd >= 0);
        QCOMPARE(files::syncAll(whole.fd), 0);
    }

    // A lock keeps a second holder out, not readers of the data; it goes with its holder.
    void locksKeepOthersOutButNotReaders() {
        QVERIFY(writeFile(folder_, "locked", "data"));
        Open first(files::openAt(folder_, "locked", files::kReadWrite));
        Open second(files::openAt(folder_, "locked", files::kReadWrite));
        QVERIFY(first.fd >= 0 && second.fd >= 0);
        QCOMPARE(files::lock(first.fd, true, false), 0);
        QCOMPARE(files::lock(second.fd, true, false), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        QCOMPARE(files::lock(second.fd, false, false), -1);
        QCOMPARE(readAll(folder_, "locked"), QByteArray("data"));
        QCOMPARE(files::unlock(first.fd), 0);
        QCOMPARE(files::lock(second.fd, false, false), 0);
        QCOMPARE(files::lock(first.fd, false, false), 0); // shared with shared
    }

    // A listing gives every name once with its kind, never "." or "..", also relative to an
    // open folder.
    void listingsGiveNamesAndKinds() {
        QVERIFY(writeFile(folder_, "a.txt", "a"));
        QVERIFY(writeFile(folder_, "b", "b"));
        QCOMPARE(files::makeFolder(QFile::encodeName(dir()->filePath("c")).constData(), 0700), 0);
        for (const bool byPath : {true, false}) {
            const QByteArray path = QFile::encodeName(dir()->path());
            std::optional<files::FolderReader> opened;
            if (byPath)
                opened.emplace(path.constData());
            else
                opened.emplace(folder_);
            files::FolderReader& reader = *opened;
            QVERIFY(reader.isOpen());
            QSet<QString> seen;
            while (const files::FolderReader::Entry* entry = reader.next()) {
                files::Status st;
                QCOMPARE(files::statusAt(reader.fd(), entry->name, &st, false), 0);
                const bool kindRight = entry->kind == st.kind || entry->kind == files::Kind::kOther;
                QVERIFY2(kindRight, entry->name);
                seen << QString::fromUtf8(entry->name) + (st.isFolder() ? "/" : "");
            }
            QCOMPARE(reader.error(), 0);
            QCOMPARE(seen, (QSet<QString>{"a.txt", "b", "c/"}));
        }
    }

    // A read-only file is removed as any other: the folder decides, not the file.
    void readOnlyFilesAreRemoved() {
        Open file(files::openAt(folder_, "kept", kNew));
        QVERIFY(file.fd >= 0);
        QCOMPARE(files::setPermissions(file.fd, 0444), 0);
        files::Status st;
        QCOMPARE(files::statusOf(file.fd, &st), 0);
        QCOMPARE(st.permissions & 0200, 0u);
        files::close(file.fd);
        file.fd = -1;
        QCOMPARE(files::unlinkAt(folder_, "kept"), 0);
        QCOMPARE(files::statusAt(folder_, "kept", &st, false), -1);
        QCOMPARE(errno, ENOENT);
    }

    // Paths far longer than the 260 characters of old Windows paths work like any other.
    void longPathsWork() {
        QString path = dir()->path();
        for (int i = 0; i < 8; ++i) {
            path += '/' + QString(40, QChar('a' + i));
            QCOMPARE(files::makeFolder(QFile::encodeName(path).constData(), 0700), 0);
        }
        QVERIFY(path.size() > 300);
        const QByteArray file = QFile::encodeName(path + "/deep.txt");
        QVERIFY(writeFile(files::kHere, file.constData(), "deep"));
        QCOMPARE(readAll(files::kHere, file.constData()), QByteArray("deep"));
    }

    // A link in a name's last place is refused where links are not followed, and looked at as a
    // link; followed, it is what it leads to.
    void linksAreNotFollowedWhereAskedNotTo() {
        QVERIFY(writeFile(folder_, "real", "real"));
        std::error_code error;
        std::filesystem::create_symlink(dir()->filePath("real").toStdWString(),
                                        dir()->filePath("link").toStdWString(), error);
        if (error)
            QSKIP("symbolic links cannot be made here");
        QCOMPARE(files::openAt(folder_, "link", files::kRead | files::kNoFollow), -1);
        QCOMPARE(errno, ELOOP);
        files::Status st;
        QCOMPARE(files::statusAt(folder_, "link", &st, false), 0);
        QVERIFY(st.isLink());
        QCOMPARE(files::statusAt(folder_, "link", &st, true), 0);
        QVERIFY(st.isFile());
        QCOMPARE(readAll(folder_, "link"), QByteArray("real"));
    }

    // The room on the disk and what kind of disk it is can be told of an open folder.
    void diskFactsOfAFolder() {
        files::DiskFacts facts;
        QCOMPARE(files::diskFactsOf(folder_, &facts), 0);
        QVERIFY(facts.total > 0);
        QVERIFY(facts.available >= 0 && facts.available <= facts.total);
    }
};

QTEST_GUILESS_MAIN(TestFileCalls)
#include "tst_file_calls.moc"
