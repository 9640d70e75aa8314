#include "store/window_lock.h"
#include "tests/support/notification_bus.h"
#include "tests/support/stored_lists.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>

using testing::FakeNotificationService;
using testing::TempDir;

// The notices of `replicanto --copy-now`, run as cron would, on a session bus of the test's own
// with a notification service that records what it is asked.
class TestCopyNowNotices : public QObject {
    Q_OBJECT

    TempDir home_;
    TempDir data_;
    std::unique_ptr<testing::PrivateBus> bus_;
    FakeNotificationService service_;
    QString serviceName_;

    QString runtime() const { return home_.path("runtime"); }
    QString keptNotice() const { return home_.path("runtime/replicanto-notice"); }
    QString storeFile() const { return home_.path("config/Quillmere/Replicanto.conf"); }

    // A run of --copy-now; the test's event loop goes on meanwhile, so that the service answers.
    int copyNow() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home_.path("config"));
        env.insert("TEMP", home_.path("temp"));
        env.insert("XDG_STATE_HOME", home_.path("state"));
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_->address());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(REPLICANTO_BINARY), {"--copy-now"});
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
            qFatal("replicanto did not finish");
        return p.exitCode();
    }

    void keep(const QByteArray& text, QFile::Permissions permissions) {
        QFile file(keptNotice());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    }

private Q_SLOTS:
    void initTestCase() {
        bus_ = std::make_unique<testing::PrivateBus>();
        if (bus_->address().isEmpty())
            QSKIP("no dbus-daemon here");
        QDBusConnection serviceBus = bus_->connect("service");
        QVERIFY(service_.serveOn(serviceBus));
        serviceName_ = serviceBus.baseService();
        home_.mkdir("temp");
        home_.mkdir("state");
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(QFile::setPermissions(runtime(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // One file, into a folder that is there and one that is not.
        home_.write("config/Quillmere/Replicanto.conf",
                    testing::storeText(
                        {{"Listview1", testing::fileEntries({data_.write("src/a.txt", "a")})},
                         {"Listview2", testing::destinationEntries(
                                           {data_.mkdir("dst") + "/", data_.path("gone/")})}}));
    }
    void init() {
        service_.notices.clear();
        service_.closed.clear();
        QFile::remove(keptNotice());
        QDir(data_.path("gone")).removeRecursively();
    }

    // Each failed run's notice takes the place of the one before (the service's id kept in the
    // runtime folder, private), has no action (the program is gone before a click), names each
    // destination and why, and where the history log is. A run that goes well takes it down, as
    // does one the open window tells of itself.
    void oneNoticeForFailedRuns() {
        const QString said = "replicanto --copy-now did not make every copy.\n"
                             "1 copy could not be made; the history log lists it.\n" +
                             data_.path("gone/") + ": destination folder missing\nHistory log: " +
                             home_.path("temp/Replicanto.txt");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(copyNow(), 1);
        QCOMPARE(service_.notices.size(), 3);
        const uint id = service_.lastId;
        QCOMPARE(service_.notices[0].replaces, 0u);
        for (const auto& notice : service_.notices) {
            QCOMPARE(notice.actions, QStringList());
            QCOMPARE(notice.body, said);
        }
        QCOMPARE(service_.notices[1].replaces, id);
        QCOMPARE(service_.notices[2].replaces, id);
        QCOMPARE(QFileInfo(keptNotice()).permissions() & 0x0077, QFile::Permissions());

        data_.mkdir("gone");
        QCOMPARE(copyNow(), 0);
        QCOMPARE(service_.closed, QList<uint>{id});
        QVERIFY(!QFileInfo::exists(keptNotice()));
        QCOMPARE(copyNow(), 0); // nothing left to take down
        QCOMPARE(service_.notices.size(), 3);
        QCOMPARE(service_.closed.size(), 1);

        QDir(data_.path("gone")).removeRecursively();
        QCOMPARE(copyNow(), 1);
        QCOMPARE(service_.notices.size(), 4);
        QCOMPARE(service_.notices[3].replaces, 0u);
        QLockFile window(store::windowLockPath(storeFile(), runtime()));
        QVERIFY(window.lock());
        QCOMPARE(copyNow(), 1);
        QCOMPARE(service_.notices.size(), 4);
        QCOMPARE(service_.closed, (QList<uint>{id, service_.lastId}));
        QVERIFY(!QFileInfo::exists(keptNotice()));
    }

    // A kept notice is trusted only from a regular file of this user's only, never through a
    // link, and only while the service that gave its id runs: otherwise the id may be another
    // program's notice now.
    void aKeptNoticeIsTrustedOnlyWhenItIsOurs_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<uint>("replaces");
        QTest::newRow("ours") << "ours" << 7u;
        QTest::newRow("from another service") << "another service" << 0u;
        QTest::newRow("through a link") << "link" << 0u;
        QTest::newRow("open to others") << "open" << 0u;
    }
    void aKeptNoticeIsTrustedOnlyWhenItIsOurs() {
        QFETCH(QString, kept);
        QFETCH(uint, replaces);
        const QByteArray ours = "service=" + serviceName_.toLatin1() + "\nid=7\n";
        const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner;
        if (kept == "ours")
            keep(ours, mine);
        else if (kept == "another service")
            keep("service=:1.9999\nid=7\n", mine);
        else if (kept == "open")
            keep(ours, mine | QFile::ReadOther | QFile::WriteOther);
        const QString elsewhere = home_.write("elsewhere", ours);
        if (kept == "link")
            QVERIFY(QFile::link(elsewhere, keptNotice()));
        QCOMPARE(copyNow(), 1);
        QCOMPARE(service_.notices.size(), 1);
        QCOMPARE(service_.notices[0].replaces, replaces);
        // What is kept now is a file of its own; nothing was written through the link.
        QVERIFY(!QFileInfo(keptNotice()).isSymLink());
        QCOMPARE(TempDir::read(elsewhere), ours);
    }
};

QTEST_GUILESS_MAIN(TestCopyNowNotices)
#include "tst_copy_now_notices.moc"
