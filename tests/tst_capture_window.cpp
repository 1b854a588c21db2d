// Recording and export as the window does them: buttons, log lines, files and message boxes.
#include "app/constants.h"
#include "app/kivo_serial_monitor.h"
#include "app/window_texts.h"
#include "support/child_process.h"
#include "support/fake_port.h"
#include "support/window_fixture.h"
#include "widgets/combo3d.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a missing file is not
// mistaken for an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Empty parts are skipped, so the newline that ends a log line does not make the result empty; a
// monitor without text gives an empty string.
QString last_line(const QTextEdit* monitor) {
    const QStringList lines = monitor->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

// Lowers this process's file-size limit for one scope; SIGXFSZ is ignored
// meanwhile so that an oversized write fails with "File too large".
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = _saved;
        // Only the soft limit goes down. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without privilege.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the old handler returns. The other way round, an oversized
        // write in between would raise SIGXFSZ, whose default action ends the process.
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _old_handler);
    }

private:
    rlimit _saved{};
    void (*_old_handler)(int) = nullptr;
};

// One call of the save dialog, as the window made it.
struct DialogCall {
    QWidget* parent = nullptr;
    QString caption;
    QString name;
    QString filter;
};

} // namespace

// Runs each test on a new window, an emptied record folder and a clock that stands still at
// 09:05:03.123 until the test moves it. File names and log lines can therefore be compared as
// exact text.
class CaptureWindowTest : public QObject {
    Q_OBJECT

    TemporaryAppDirs _dirs;
    // Held here and by the window's seams, so a new wall reading set between two actions shows in
    // the window's next log line or file name.
    std::shared_ptr<ManualClocks> _clocks;
    std::unique_ptr<KivoSerialMonitor> _window;
    // Shared by all tests of the binary and not emptied between them. The tests use different file
    // names in it; only the csv and CSV rows write the same file, one over the other.
    QTemporaryDir _exports;
    // In call order; init() empties it, so a size of 1 means that this test opened the dialog
    // once.
    std::vector<DialogCall> _dialog_calls;
    // What the injected save dialog answers; may also act while "open".
    std::function<QString()> _dialog_answer;

    KivoSerialMonitor& window() { return *_window; }
    QString record_dir() const { return app_dirs().record_dir; }
    QString first_record_path() const {
        // The name follows from the clock's first reading: 2025-03-07 09:05:03 gives the month
        // folder 2025-03, the day folder 07 and the file 09-05-03.txt. It holds only for a
        // recording started before the test moves the clock.
        return QDir(record_dir()).filePath(QStringLiteral("2025-03/07/09-05-03.txt"));
    }

    // Clicks the button rather than calling the window's method, so its connection is tested too.
    // An empty result means that no message box came up.
    std::vector<ShownMessage> toggle_rec() {
        return run_closing_messages([this] { window().rec_btn->click(); });
    }
    std::vector<ShownMessage> save(const QString& kind) {
        return run_closing_messages([this, kind] { window()._save_log(kind); });
    }
    // The seams init() gives the window: manual clocks and the injected save dialog.
    MonitorSeams window_seams() {
        MonitorSeams seams = test_seams(_clocks);
        // The lambda looks up _dialog_answer when the dialog is called, not when the window is
        // built, so a test can set its answer after init().
        seams.save_dialog = [this](QWidget* parent, const QString& caption, const QString& name,
                                   const QString& filter) {
            _dialog_calls.push_back({parent, caption, name, filter});
            return _dialog_answer();
        };
        return seams;
    }
    void show_only(const QString& text) {
        window().monitor->clear();
        // With the flag false the text counts as local and would stay out of a running recording.
        window()._append_monitor(text, false);
    }

private slots:
    void init() {
        // The clock starts at the same second in each test, so a left-over 09-05-03.txt would push
        // the next recording to 09-05-03-2.txt.
        QDir(record_dir()).removeRecursively();
        QVERIFY(QDir().mkpath(record_dir()));
        _clocks = std::make_shared<ManualClocks>();
        _dialog_calls.clear();
        // Cancels the dialog unless a test says otherwise; calling a std::function that holds
        // nothing would throw.
        _dialog_answer = [] { return QString(); };
        _window = std::make_unique<KivoSerialMonitor>(window_seams());
    }
    // Destroys the window before the next init() removes the record folder.
    void cleanup() { _window.reset(); }

    // ---- recording ----

    void rec_starts_and_stops() {
        KivoSerialMonitor& w = window();
        QVERIFY(toggle_rec().empty());
        const QString native = QDir::toNativeSeparators(first_record_path());
        QVERIFY(w._record_on);
        QVERIFY(w._record_file && w._record_file->isOpen());
        QCOMPARE(w._record_path, first_record_path());
        QVERIFY(QFileInfo(first_record_path()).isFile());
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_on"));
        // The clock holds 123,999 microseconds and the line shows .123: the fraction is cut, not
        // rounded to .124.
        QCOMPARE(last_line(w.monitor), QStringLiteral("[09:05:03.123] [REC Started] ") + native);
        QVERIFY(w.rec_timer && w.rec_timer->isActive());
        QCOMPARE(w.rec_timer->interval(), 1000);
        QCOMPARE(w.rec_secs, 0);

        // Only the clock's second moves. The stop line then reads 09:05:09, while the path in it
        // keeps the 09-05-03 of the start.
        _clocks->wall.second = 9;
        QVERIFY(toggle_rec().empty());
        QVERIFY(!w._record_on);
        QVERIFY(!w._record_file);
        QVERIFY(w._record_path.isEmpty());
        QVERIFY(!w.rec_timer->isActive());
        QCOMPARE(w.rec_btn->text(), REC_OFF_TEXT);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_off"));
        QCOMPARE(last_line(w.monitor), QStringLiteral("[09:05:09.123] [REC Stopped] ") + native);
        // Nothing was received in between, and the window's own start and stop lines do not go
        // into the file.
        QCOMPARE(QFileInfo(first_record_path()).size(), 0);
    }

    // The new object name takes effect at once: the window is restyled.
    void rec_button_look_follows_its_state() {
        KivoSerialMonitor& w = window();
        // Two plain colours tied to the object names make the restyling visible in a pixel,
        // whatever style sheet the program itself uses.
        w.setStyleSheet(QStringLiteral("QPushButton#rec_on{background-color:#ff0000;border:none;}"
                                       "QPushButton#rec_off{background-color:#0000ff;border:none;}"));
        const auto centre_colour = [&w] {
            const QImage image = w.rec_btn->grab().toImage();
            // Centred only from left to right: two pixels below the top edge the background shows,
            // clear of the caption, whose letters would give another colour.
            return image.pixelColor(image.width() / 2, 2);
        };
        QCOMPARE(centre_colour(), QColor(0, 0, 255));
        toggle_rec();
        QCOMPARE(centre_colour(), QColor(255, 0, 0));
        toggle_rec();
        QCOMPARE(centre_colour(), QColor(0, 0, 255));
    }

    void tick_text_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("time");
        QTest::newRow("first tick") << 1 << "00:01";
        QTest::newRow("59 s") << 59 << "00:59";
        QTest::newRow("one minute") << 60 << "01:00";
        // Minutes are not carried into hours and may grow past two digits: 3,600 s stays 60:00,
        // and 7,261 s is 121 minutes and 1 second, so 121:01.
        QTest::newRow("one hour") << 3600 << "60:00";
        QTest::newRow("100 minutes") << 6000 << "100:00";
        QTest::newRow("two hours and a bit") << 7261 << "121:01";
    }
    void tick_text() {
        QFETCH(int, ticks);
        QFETCH(QString, time);
        KivoSerialMonitor& w = window();
        toggle_rec();
        // Starts the counter one short, so that a single tick reaches the wanted second; the row
        // of 7,261 needs no real time and no loop.
        w.rec_secs = ticks - 1;
        w._tick_rec();
        QCOMPARE(w.rec_secs, ticks);
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT + QStringLiteral("  ") + time);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_on"));
    }

    void second_recording_restarts_the_clock() {
        KivoSerialMonitor& w = window();
        toggle_rec();
        // 75 ticks are one minute and 15 seconds, which gives the new recording a counter and a
        // caption that it must visibly reset.
        for (int i = 0; i < 75; ++i)
            w._tick_rec();
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT + QStringLiteral("  01:15"));
        toggle_rec();
        _clocks->wall.minute = 6;
        toggle_rec();
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT);
        QCOMPARE(w.rec_secs, 0);
        QVERIFY(w.rec_timer->isActive());
        // A timer started by this press has nearly all of its 1,000 ms left, so the first tick of
        // the second recording comes after a full second.
        QCOMPARE(w.rec_timer->remainingTime() > 900, true);
        w._tick_rec();
        QCOMPARE(w.rec_btn->text(), REC_ON_TEXT + QStringLiteral("  00:01"));
    }

    // Only received text (record flag set) reaches the file: no local log
    // lines, no text typed or pasted by the user, nothing after the stop.
    void only_received_text_is_recorded() {
        KivoSerialMonitor& w = window();
        toggle_rec();
        w._append_monitor(QStringLiteral("OK\n"), true);
        w._log_local(QStringLiteral("[Sent] AT"));
        w._append_monitor(QStringLiteral("typed by the user"), false);
        // Pauses and resumes in the middle of the recording: the pieces after it must still reach
        // the same file.
        w._toggle_stop();
        w._toggle_stop();
        // An empty piece with the record flag set must add nothing, not even a line break.
        w._append_monitor(QString(), true);
        w._append_monitor(QStringLiteral("한국어 😀\t"), true);
        w._append_monitor(QStringLiteral("4F 4B 0D 0A\n"), true);
        // Each piece is on disk as soon as it is shown.
        const QByteArray expected = QStringLiteral("OK\n한국어 😀\t4F 4B 0D 0A\n").toUtf8();
        QCOMPARE(contents(first_record_path()), expected);
        toggle_rec();
        w._append_monitor(QStringLiteral("after stop\n"), true);
        QCOMPARE(contents(first_record_path()), expected);
        // The start line did reach the monitor, so its absence from the file comes from the record
        // flag and not from a missing log line.
        QVERIFY(w.monitor->toPlainText().contains(QStringLiteral("[REC Started]")));
    }

    // REC pressed three times within one second: three separate files.
    void clashing_names_through_the_window() {
        KivoSerialMonitor& w = window();
        const QString folder = QDir(record_dir()).filePath(QStringLiteral("2025-03/07"));
        const QStringList names{QStringLiteral("09-05-03.txt"), QStringLiteral("09-05-03-2.txt"),
                                QStringLiteral("09-05-03-3.txt")};
        // The clock stands still through the loop, so each start asks for the same name and the
        // next free number has to be found: none, then -2, then -3.
        for (const QString& name : names) {
            toggle_rec();
            const QString path = QDir(folder).filePath(name);
            QCOMPARE(w._record_path, path);
            QCOMPARE(last_line(w.monitor),
                     QStringLiteral("[09:05:03.123] [REC Started] ") + QDir::toNativeSeparators(path));
            // Each file receives its own name as its content. The last loop would then notice a
            // later recording that overwrote an earlier file or was appended to it.
            w._append_monitor(name, true);
            toggle_rec();
        }
        for (const QString& name : names)
            QCOMPARE(contents(QDir(folder).filePath(name)), name.toUtf8());
    }

    // A file where the day's folder must go: the box is shown, recording stays
    // off, and nothing else changes.
    void folder_failure_leaves_recording_off() {
        KivoSerialMonitor& w = window();
        const QString blocker = QDir(record_dir()).filePath(QStringLiteral("2025-03"));
        {
            // A plain file with the month folder's name makes creating the day's folder fail for
            // every user, root included, which removed write permission would not do.
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = w.monitor->toPlainText();
        const std::vector<ShownMessage> shown = toggle_rec();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("REC Error"));
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Failed to create record file: ")),
                 qPrintable(shown[0].text));
        // Some reason must follow the fixed beginning of the message; its wording is left open.
        QVERIFY(shown[0].text.size() > QStringLiteral("Failed to create record file: ").size());
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QVERIFY(!w._record_on);
        QVERIFY(!w._record_file);
        // Both states are accepted: a window that has no timer yet, and one whose timer is not
        // running.
        QVERIFY(!w.rec_timer || !w.rec_timer->isActive());
        QCOMPARE(w.rec_btn->text(), REC_OFF_TEXT);
        QCOMPARE(w.rec_btn->objectName(), QStringLiteral("rec_off"));
        QCOMPARE(w.monitor->toPlainText(), before);

        // Once the way is clear the next press records as usual.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(toggle_rec().empty());
        QVERIFY(w._record_on);
        QVERIFY(QFileInfo(first_record_path()).isFile());
    }

    // The record file stops taking data: recording ends as if REC had been
    // pressed, its log line names the reason, and the monitor shows the text
    // all the same. A file at its size limit (in a child process, which alone
    // has the limit; 4 bytes, so the piece first goes in part) and a copy of
    // the full device.
    void failed_write_stops_recording_data() {
        QTest::addColumn<bool>("full_device");
        QTest::addColumn<QString>("reason");
        // Writing past the limit fails with EFBIG and writing to the full device with ENOSPC. The
        // expected text comes from the same system messages, so the test does not depend on their
        // wording.
        QTest::newRow("file size limit") << false << qt_error_string(EFBIG);
        QTest::newRow("full device") << true << qt_error_string(ENOSPC);
    }
    void failed_write_stops_recording() {
        QFETCH(bool, full_device);
        QFETCH(QString, reason);
        KivoSerialMonitor& w = window();
        QVERIFY(toggle_rec().empty());
        QString path = first_record_path();
        QTemporaryDir nodes;
        if (full_device) {
            struct stat full {};
            // Reads the device number of /dev/full; a node made with the same number in the
            // temporary folder behaves the same under a path of the test's own.
            QVERIFY(stat("/dev/full", &full) == 0);
            path = nodes.filePath(QStringLiteral("full"));
            // Making a device node takes privileges that an ordinary user lacks, so there this row
            // is skipped rather than failed.
            if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, full.st_rdev) != 0)
                QSKIP("device nodes cannot be made here");
            auto file = std::make_unique<QFile>(path);
            // Unbuffered, so that the write reaches the device within the append and fails there.
            // With a buffer the error would come only at a later flush.
            QVERIFY(file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered));
            // Takes the place of the file that REC opened. The path is changed along with it,
            // because the stop line is expected to name the new one.
            w._record_file = std::move(file);
            w._record_path = path;
        }
        // Receives one piece and tells how the window stands afterwards.
        const auto receive = [&w] {
            w._append_monitor(QStringLiteral("received\n"), true);
            const QStringList lines = w.monitor->toPlainText().split(u'\n', Qt::SkipEmptyParts);
            return QStringList{w._record_on ? "on" : "off",
                               w.rec_btn->text(),
                               w.rec_btn->objectName(),
                               w.rec_timer->isActive() ? "ticking" : "stopped",
                               w._record_file ? "file" : "no file",
                               lines.mid(lines.size() - 2).join(u'\n')}
                .join(u'|');
        };
        // The piece has 9 bytes, "received" and a newline. Under the limit of 4 only "rece" fits,
        // and the attempt to write the rest fails.
        const QString state = full_device ? receive() : run_with_file_size_limit(4, receive).output;
        const QString stopped =
            QStringLiteral("[09:05:03.123] [REC Stopped] %1: %2").arg(QDir::toNativeSeparators(path), reason);
        QCOMPARE(state,
                 QStringList({"off", REC_OFF_TEXT, "rec_off", "stopped", "no file", "received\n" + stopped})
                     .join(u'|'));
        if (!full_device) {
            QCOMPARE(contents(path), QByteArray("rece")); // what went in before the limit
            QVERIFY(w._record_on);                        // the limit was the child's alone
            QVERIFY(toggle_rec().empty());
        }
    }

    // ---- export ----

    void export_each_kind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QByteArray>("expected");
        // The same monitor text serves all rows and holds what the formats treat differently: a
        // double quote, angle brackets, apostrophes, a tab and a letter outside ASCII. For example
        // a"b stays as it is in txt, but has its quote doubled in csv, escaped with a backslash in
        // json and turned into &quot; in html.
        QTest::newRow("txt") << "txt"
                             << "txt" << QByteArray("a\"b\n<\xc3\xa9>\t'x'\n");
        QTest::newRow("csv") << "csv"
                             << "csv" << QByteArray("\"a\"\"b\"\n\"<\xc3\xa9>\t'x'\"\n");
        QTest::newRow("json") << "json"
                              << "json"
                              << QByteArray(
                                     "{\n  \"exported_at\": \"2025-03-07 09:05:03\",\n  \"port\": \"COM7\",\n"
                                     "  \"baud\": \"115200\",\n  \"lines\": [\n    \"a\\\"b\",\n"
                                     "    \"<\xc3\xa9>\\t'x'\"\n  ]\n}");
        QTest::newRow("html") << "html"
                              << "html"
                              << QByteArray(
                                     "<html><meta charset='utf-8'><body><pre>a&quot;b\n&lt;\xc3\xa9&gt;\t"
                                     "&#x27;x&#x27;\n</pre></body></html>");
        // The kind is given in capitals, but the proposed name and the filter must still use the
        // small-letter extension.
        QTest::newRow("upper-case kind") << "CSV"
                                         << "csv" << QByteArray("\"a\"\"b\"\n\"<\xc3\xa9>\t'x'\"\n");
    }
    void export_each_kind() {
        QFETCH(QString, kind);
        QFETCH(QString, ext);
        QFETCH(QByteArray, expected);
        KivoSerialMonitor& w = window();
        // The lister of the test seams finds no ports, so the box is filled by hand. The second
        // entry is chosen, so an export that took the first would show COM3.
        w.com_cb->clear();
        w.com_cb->addItems({QStringLiteral("COM3"), QStringLiteral("COM7")});
        w.com_cb->setCurrentIndex(1);
        w.baud_cb->setCurrentText(QStringLiteral("115200"));
        show_only(QStringLiteral("a\"b\n<é>\t'x'\n"));
        const QString path = _exports.filePath(QStringLiteral("out_") + ext);
        _dialog_answer = [path] { return path; };

        const std::vector<ShownMessage> shown = save(kind);
        QCOMPARE(_dialog_calls.size(), size_t(1));
        QCOMPARE(_dialog_calls[0].parent, &w);
        QCOMPARE(_dialog_calls[0].caption, QStringLiteral("Export"));
        QCOMPARE(_dialog_calls[0].name, QStringLiteral("serial_log.") + ext);
        QCOMPARE(_dialog_calls[0].filter, QStringLiteral("*.") + ext);
#ifdef Q_OS_WIN
        // On Windows the export is expected with CRLF line ends, while the table above is written
        // with plain newlines.
        expected.replace("\n", "\r\n");
#endif
        QCOMPARE(contents(path), expected);
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Save"));
        QCOMPARE(shown[0].text, QStringLiteral("File saved: ") + path);
        QCOMPARE(shown[0].icon, QMessageBox::Information);
    }

    // Exports take the monitor's text: with Time Stamps on, received lines go
    // out with their stamps, the window's own lines with their brackets.
    void txt_export_holds_the_time_stamps() {
        const auto port = std::make_shared<FakePortRecord>();
        MonitorSeams seams = window_seams();
        seams.port_lister = [] { return std::optional<QStringList>(QStringList{QStringLiteral("COM7")}); };
        seams.port_factory = fake_port_factory(port);
        // The seams are given to the constructor, so a fake port needs a new window in place of
        // the one from init().
        _window = std::make_unique<KivoSerialMonitor>(seams);
        KivoSerialMonitor& w = window();
        w.stamp_chk->setChecked(true);
        w._toggle_connect();
        QVERIFY(w._ser);
        // From here on only the explicit _read_serial() call takes data, so the timer cannot read
        // at a moment of its own.
        w.read_timer->stop();
        const QDateTime read_at(QDate(2025, 3, 7), QTime(9, 5, 4, 250), Qt::LocalTime);
        // Milliseconds since the epoch become microseconds. The arrival at 09:05:04.250 differs
        // from the window's clock at 09:05:03.123, which shows that received lines are stamped
        // with their arrival and not with the clock.
        port->arrive("BOOT\r\nOK\r\n", read_at.toMSecsSinceEpoch() * 1000);
        w._read_serial();
        const QString path = _exports.filePath(QStringLiteral("stamped.txt"));
        _dialog_answer = [path] { return path; };

        save(QStringLiteral("txt"));
        QByteArray saved = contents(path);
#ifdef Q_OS_WIN
        saved.replace("\r\n", "\n");
#endif
        // Both lines came in one piece and so carry the same stamp; each CRLF has become one line
        // end.
        QVERIFY2(saved.endsWith("\n09:05:04.250 -> BOOT\n09:05:04.250 -> OK\n"), saved.constData());
        // The first line is the window's own from connecting, stamped in brackets by the manual
        // clock.
        QVERIFY2(saved.startsWith("[09:05:03.123] "), saved.constData());
        QCOMPARE(QString::fromUtf8(saved), w.monitor->toPlainText());
    }

    // The text is taken before the dialog; time stamp, port and baud after it.
    void json_header_is_read_after_the_dialog() {
        KivoSerialMonitor& w = window();
        w.com_cb->clear();
        w.com_cb->addItem(QStringLiteral("COM3"));
        w.baud_cb->setCurrentText(QStringLiteral("9600"));
        show_only(QStringLiteral("before"));
        const QString path = _exports.filePath(QStringLiteral("late.json"));
        // Changes the monitor, the port, the baud rate and the clock before it returns a path, as
        // if they had changed while the user was still choosing a file.
        _dialog_answer = [this, path] {
            window()._append_monitor(QStringLiteral("\nwhile open"), true);
            window().com_cb->addItem(QStringLiteral("COM9"));
            window().com_cb->setCurrentText(QStringLiteral("COM9"));
            window().baud_cb->setCurrentText(QStringLiteral("921600"));
            // The last microsecond before 00:00:02 must still export as 00:00:01, so here too the
            // fraction is dropped.
            _clocks->wall = LocalTimestamp{QDate(2025, 3, 8), 0, 0, 1, 999999};
            return path;
        };
        save(QStringLiteral("json"));
        QCOMPARE(contents(path),
                 QByteArray("{\n  \"exported_at\": \"2025-03-08 00:00:01\",\n  \"port\": \"COM9\",\n"
                            "  \"baud\": \"921600\",\n  \"lines\": [\n    \"before\"\n  ]\n}"));
    }

    void cancelled_dialog_does_nothing() {
        show_only(QStringLiteral("data"));
        // The listing is compared with an earlier one and not with an empty folder, because
        // exports of other tests may still lie there.
        const QStringList before = QDir(_exports.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        const std::vector<ShownMessage> shown = save(QStringLiteral("html"));
        QCOMPARE(_dialog_calls.size(), size_t(1));
        QVERIFY(shown.empty());
        QCOMPARE(QDir(_exports.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    void empty_monitor_has_nothing_to_save() {
        window().monitor->clear();
        const std::vector<ShownMessage> shown = save(QStringLiteral("txt"));
        // The check for content comes before the dialog: with nothing to save, the user is not
        // asked for a name.
        QVERIFY(_dialog_calls.empty());
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Save"));
        QCOMPARE(shown[0].text, QStringLiteral("No content to save."));
        QCOMPARE(shown[0].icon, QMessageBox::Information);
    }

    // An export that does not fit under the file-size limit is reported with
    // the system's reason and leaves the earlier file of that name as it was.
    void save_failed_on_a_size_limited_target() {
        const QString path = _exports.filePath(QStringLiteral("limited.txt"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export\n");
        }
        // 20,000 bytes against a limit of 4,096: the export cannot fit, whichever file it is first
        // written to.
        show_only(QString(20000, QLatin1Char('x')));
        _dialog_answer = [path] { return path; };
        std::vector<ShownMessage> shown;
        {
            // The limit covers the export alone. It ends with this scope, so the comparisons below
            // and the test's own output run without it.
            const FileSizeLimit limit(4096);
            shown = save(QStringLiteral("txt"));
        }
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].title, QStringLiteral("Save Failed"));
        QCOMPARE(shown[0].text, QStringLiteral("Error: File too large"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(contents(path), QByteArray("earlier export\n"));
    }
};

QTEST_MAIN(CaptureWindowTest)
#include "tst_capture_window.moc"
