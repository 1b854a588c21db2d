#include "capture/export_file.h"

#include "app/broken_pipe.h"
#include "support/child_process.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace kivo;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens the read side of a FIFO without waiting for a writer; blocking reads.
int open_reader(const QString& path) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
        fcntl(fd, F_SETFL, 0);
    return fd;
}

mode_t file_type(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Writing export files: all or nothing for regular files, devices and FIFOs
// written in place, every failure reported with the system's reason.
class TestExportFile : public QObject {
    Q_OBJECT

private slots:
    void replaces_an_existing_file_whole() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial_log.txt"));
        QVERIFY(write_bytes(path, QByteArray(5000, 'o')));
        const SaveResult result = write_export_file(path, "new\n");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(path), QByteArray("new\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("serial_log.txt")});
    }

    void creates_a_new_file_with_the_name_as_given() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no_extension"));
        const SaveResult result = write_export_file(path, "x");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(path), QByteArray("x"));
    }

    void unwritable_targets_report_a_reason_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << "missing/serial_log.txt";
        QTest::newRow("a folder") << "folder";
    }
    void unwritable_targets_report_a_reason() {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const SaveResult result = write_export_file(dir.filePath(relative), "data");
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(file_type(dir.filePath(QStringLiteral("folder"))), mode_t(S_IFDIR));
    }

    // A write that hits the file-size limit fails with the system's reason and
    // leaves the earlier file of that name intact, with no temporary file behind.
    void file_size_limit_keeps_the_earlier_file_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("far over the limit") << 200000;
        QTest::newRow("just over the limit") << 4097;
    }
    void file_size_limit_keeps_the_earlier_file() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial_log.csv"));
        const QByteArray earlier("\"earlier export\"\n");
        QVERIFY(write_bytes(path, earlier));
        const QByteArray bytes(size, 'z');

        const test::ChildResult child = test::run_with_file_size_limit(4096, [&] {
            const SaveResult result = write_export_file(path, bytes);
            return result.ok ? QStringLiteral("ok") : QStringLiteral("error:") + result.error;
        });
        QVERIFY(child.exited);
        QCOMPARE(child.status, 0);
        QCOMPARE(child.output, QStringLiteral("error:File too large"));
        QCOMPARE(contents(path), earlier);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("serial_log.csv")});
    }

    // A writable file in a folder where no new file can be made cannot be
    // replaced whole; it is written in place. When that write fails the
    // earlier content must still be there afterwards.
    void in_place_rewrite_that_fails_keeps_the_earlier_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial_log.txt"));
        const QByteArray earlier("earlier export\n");
        QVERIFY(write_bytes(path, earlier));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
        // Root may create files anywhere; the child gives that up first.
        const test::ChildResult child = test::run_with_file_size_limit(4096, [&] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return QStringLiteral("cannot drop root");
            QFile probe(dir.filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly))
                return QStringLiteral("folder is writable");
            const SaveResult small = write_export_file(path, "rewritten\n");
            if (!small.ok)
                return QStringLiteral("small:") + small.error;
            const SaveResult result = write_export_file(path, QByteArray(20000, 'z'));
            return result.ok ? QStringLiteral("ok") : QStringLiteral("error:") + result.error;
        });
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(child.exited);
        QCOMPARE(child.output, QStringLiteral("error:File too large"));
        QCOMPARE(contents(path), QByteArray("rewritten\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("serial_log.txt")});
    }

    void fifo_is_written_and_stays_a_fifo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QByteArray bytes = QByteArray("line 1\nline 2\n").repeated(10000);
        // The read side and a spare write side are opened first, so neither the
        // export nor this test can block on a FIFO nobody else holds; closing
        // the spare writer lets the reader see the end of the data.
        const QByteArray native = QFile::encodeName(path);
        const int read_fd = open(native.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(read_fd >= 0);
        const int spare_fd = open(native.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(spare_fd >= 0);
        QVERIFY(fcntl(read_fd, F_SETFL, 0) == 0);
        QByteArray received;
        std::thread reader([&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(read_fd, buffer, sizeof buffer)) > 0)
                received.append(buffer, n);
        });
        const SaveResult result = write_export_file(path, bytes);
        close(spare_fd);
        reader.join();
        close(read_fd);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(received, bytes);
        QCOMPARE(file_type(path), mode_t(S_IFIFO));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("pipe")});
    }

    // Nobody reads the FIFO: opening it for writing would wait for a reader
    // for ever and freeze the window. The export fails at once with the reason.
    // Run in a child with an alarm, so that a wait shows as a failed test.
    void fifo_without_a_reader_fails_at_once() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const test::ChildResult child = test::run_with_file_size_limit(1 << 20, [&] {
            alarm(5);
            const SaveResult result = write_export_file(path, "data\n");
            return result.ok ? QStringLiteral("ok") : QStringLiteral("error:") + result.error;
        });
        QVERIFY2(child.exited, "the export waited for a reader");
        QCOMPARE(child.output, QStringLiteral("error:") + qt_error_string(ENXIO));
        QCOMPARE(file_type(path), mode_t(S_IFIFO));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("pipe")});
    }

    // A reader that holds the FIFO open and never reads: the export gives up once
    // nothing has been taken for the stall time, waiting in short slices through
    // the caller's wait, so that a window can keep answering.
    void fifo_whose_reader_never_reads_gives_up() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const int read_fd = open_reader(path);
        QVERIFY(read_fd >= 0);
        int waits = 0;
        ExportWait wait;
        wait.stall_ms = 300;
        wait.wait_writable = [&](int descriptor, int milliseconds) {
            ++waits;
            pollfd ready{descriptor, POLLOUT, 0};
            poll(&ready, 1, milliseconds);
        };
        QElapsedTimer took;
        took.start();
        const SaveResult result = write_export_file(path, QByteArray(1 << 20, 'x'), wait);
        const qint64 elapsed = took.elapsed();
        close(read_fd);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("The target took no data for 0.3 s"));
        QVERIFY2(elapsed >= 300 && elapsed < 3000, qPrintable(QString::number(elapsed)));
        QVERIFY2(waits >= 3, qPrintable(QString::number(waits)));
        QCOMPARE(file_type(path), mode_t(S_IFIFO));
    }

    // A slow reader that keeps taking data is served to the end: the stall time
    // counts from the last byte taken, not from the start.
    void slow_reader_is_served_to_the_end() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const int read_fd = open_reader(path);
        QVERIFY(read_fd >= 0);
        // A spare writer keeps the reader from seeing the end before the export opens.
        const int spare_fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(spare_fd >= 0);
        const QByteArray bytes = QByteArray("0123456789abcdef").repeated(16 * 1024);
        QByteArray received;
        std::thread reader([&] {
            QByteArray chunk(16 * 1024, '\0');
            ssize_t n;
            while ((n = read(read_fd, chunk.data(), chunk.size())) > 0) {
                received.append(chunk.constData(), n);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        ExportWait wait;
        wait.stall_ms = 250;
        const SaveResult result = write_export_file(path, bytes, wait);
        close(spare_fd);
        reader.join();
        close(read_fd);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(received, bytes);
    }

    // The reader goes away while the export waits on the full pipe. The program
    // ignores SIGPIPE, so the write fails with the system's reason instead of
    // ending the process; run in a child to show that it lives on.
    void fifo_whose_reader_dies_fails_with_the_reason() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const test::ChildResult child = test::run_with_file_size_limit(1 << 30, [&] {
            ignore_broken_pipe_signal();
            alarm(20);
            const int read_fd = open_reader(path);
            if (read_fd < 0)
                return QStringLiteral("no reader");
            std::thread reader([read_fd] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                close(read_fd);
            });
            QElapsedTimer took;
            took.start();
            const SaveResult result = write_export_file(path, QByteArray(1 << 20, 'x'));
            reader.join();
            if (took.elapsed() >= EXPORT_STALL_MS)
                return QStringLiteral("waited for the stall time");
            return result.ok ? QStringLiteral("ok") : QStringLiteral("error:") + result.error;
        });
        QVERIFY2(child.exited, "the export ended the process");
        QCOMPARE(child.output, QStringLiteral("error:") + qt_error_string(EPIPE));
    }

    // Copies of the null and full devices, made in a temporary folder: written
    // in place, never replaced by a regular file; the full one fails with its reason.
    void device_node_is_written_in_place_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("null device") << "/dev/null" << true << "";
        QTest::newRow("full device") << "/dev/full" << false << "No space left on device";
    }
    void device_node_is_written_in_place() {
        QFETCH(QString, model);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        if (geteuid() != 0)
            QSKIP("making a device node needs root");
        struct stat original {};
        QVERIFY(stat(QFile::encodeName(model).constData(), &original) == 0);
        QVERIFY(S_ISCHR(original.st_mode));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("device"));
        if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, original.st_rdev) != 0)
            QSKIP("device nodes cannot be made here");
        const SaveResult result = write_export_file(path, QByteArray(100000, 'd'));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.error, error);
        struct stat after {};
        QVERIFY(lstat(QFile::encodeName(path).constData(), &after) == 0);
        QVERIFY(S_ISCHR(after.st_mode));
        QCOMPARE(after.st_rdev, original.st_rdev);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("device")});
    }
};

QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_export_file.moc"
