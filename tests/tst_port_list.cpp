/*
 * Checks how a list of ports is obtained, mostly with lambdas in place of the system's
 * enumeration. list_ports() turns whatever a lister does into a plain list, while
 * cached_port_lister() wraps a lister and decides from a device fingerprint whether to call it
 * again. The last two tests use the real fingerprint and enumeration, so they depend on the
 * machine only in ways that hold with no port attached.
 */
#include "serial/port_list.h"
#include "serial/port_list_cache.h"

#include <QTest>

#include <stdexcept>

using namespace kivo;

// The port list: the library's names in its order, COM3 to COM11 on any failure.
class TstPortList : public QObject {
    Q_OBJECT

private slots:
    void fallbackIsNineNames() {
        const QStringList expected{"COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11"};
        QCOMPARE(fallback_port_list(), expected);
    }

    void answers_data() {
        QTest::addColumn<int>("answer"); // 0 names, 1 empty list, 2 failure, 3 throws, 4 no lister
        QTest::addColumn<QStringList>("expected");
        const QStringList names{"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"};
        QTest::newRow("names kept in the library's order, unsorted") << 0 << names;
        QTest::newRow("no ports is an answer, not a failure") << 1 << QStringList();
        QTest::newRow("failure") << 2 << fallback_port_list();
        QTest::newRow("exception") << 3 << fallback_port_list();
        QTest::newRow("no lister at all") << 4 << fallback_port_list();
    }
    void answers() {
        QFETCH(int, answer);
        QFETCH(QStringList, expected);
        PortLister lister;
        switch (answer) {
        case 0:
            lister = [] {
                return std::optional(QStringList{"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"});
            };
            break;
        case 1:
            // An optional holding an empty list is a valid answer; the empty optional of the next
            // case is the failure.
            lister = [] { return std::optional(QStringList()); };
            break;
        case 2:
            lister = [] { return std::optional<QStringList>(); };
            break;
        case 3:
            lister = []() -> std::optional<QStringList> { throw std::runtime_error("enumeration broke"); };
            break;
        // Leaves the lister without a function, which list_ports() must notice rather than call.
        default:
            break;
        }
        QCOMPARE(list_ports(lister), expected);
    }

    // The cache asks the library again when the devices changed, after a
    // failure, and after its run of cached answers; never without a fingerprint.
    void cachedListerAsksOnlyWhenDevicesMayHaveChanged() {
        int asked = 0;
        bool fail = false;
        std::optional<QByteArray> devices = QByteArray("ttyS0/");
        PortLister lister = cached_port_lister(
            [&]() -> std::optional<QStringList> {
                // Counted before the failure check, so failed calls count as well. The number goes
                // into the port name, which shows whether an answer is new or cached.
                ++asked;
                if (fail)
                    return std::nullopt;
                return QStringList{QStringLiteral("/dev/ttyS%1").arg(asked)};
            },
            [&] { return devices; });
        QCOMPARE(lister(), QStringList{"/dev/ttyS1"});
        QCOMPARE(lister(), QStringList{"/dev/ttyS1"});
        QCOMPARE(asked, 1);
        // Changed devices outdate the cached answer at once: the second call to the library gives
        // ttyS2.
        devices = QByteArray("ttyS0/ttyUSB0/");
        QCOMPARE(lister(), QStringList{"/dev/ttyS2"});
        fail = true;
        devices = QByteArray("ttyS0/");
        // The third call comes from the changed fingerprint. The fourth comes although the devices
        // are the same, because a failure is not kept.
        QCOMPARE(lister(), std::nullopt);
        QCOMPARE(lister(), std::nullopt);
        QCOMPARE(asked, 4);
        fail = false;
        QCOMPARE(lister(), QStringList{"/dev/ttyS5"});
        // The fifth call's answer is repeated exactly PORT_LIST_CACHED_LISTINGS times; the listing
        // after that asks again and gives ttyS6.
        for (int i = 0; i < PORT_LIST_CACHED_LISTINGS; ++i)
            QCOMPARE(lister(), QStringList{"/dev/ttyS5"});
        QCOMPARE(lister(), QStringList{"/dev/ttyS6"});
        // With no fingerprint a change could go unseen, so both listings ask: ttyS7, then ttyS8.
        devices.reset();
        QCOMPARE(lister(), QStringList{"/dev/ttyS7"});
        QCOMPARE(lister(), QStringList{"/dev/ttyS8"});
    }

    void realFingerprintIsStableWhileNothingChanges() {
#ifdef Q_OS_LINUX
        const std::optional<QByteArray> first = tty_devices_fingerprint();
        QVERIFY(first.has_value());
        QCOMPARE(tty_devices_fingerprint(), first);
#endif
    }

    void realEnumerationGivesOpenableNames() {
        const std::optional<QStringList> names = enumerate_serial_ports();
        QVERIFY(names.has_value());
        // With no ports the loop checks nothing and the test passes; any name found must be a full
        // path.
        for (const QString& name : *names)
            QVERIFY2(name.startsWith(u'/'), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TstPortList)
#include "tst_port_list.moc"
