/*
 * Runs the record file functions against real temporary folders and compares the resulting paths
 * and bytes with literal expectations. The naming test only computes a path; the others open a
 * file through open_record_file, which gives back a file and its path, or no file and an error.
 * Text goes in through write_record_piece and is read back from disk through a second handle, so
 * the checks see what another reader of the file would see. Each test builds its own folder and
 * stamp, so the tests can run in any order.
 */
#include "capture/record_file.h"

#include <QtTest>

using namespace kivo;

// QFETCH and addColumn need the type known to the meta-object system; the macro has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(kivo::LocalTimestamp)

namespace {
// The last field is the same nonzero value in each stamp. No expected name shows it, so the path
// checks also prove that it is left out.
LocalTimestamp at(int y, int mo, int d, int h, int mi, int s) {
    return LocalTimestamp{QDate(y, mo, d), h, mi, s, 654321};
}

// The marker keeps a file that cannot be opened from passing for an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

// Record file names, clashes, folders that cannot be made, and the written bytes.
class TestRecordFile : public QObject {
    Q_OBJECT

private slots:
    void path_naming_data() {
        QTest::addColumn<LocalTimestamp>("ts");
        QTest::addColumn<QString>("relative");
        QTest::newRow("morning") << at(2025, 3, 7, 9, 5, 2) << "2025-03/07/09-05-02.txt";
        QTest::newRow("last second of year") << at(2024, 12, 31, 23, 59, 59) << "2024-12/31/23-59-59.txt";
        QTest::newRow("midnight") << at(2026, 1, 1, 0, 0, 0) << "2026-01/01/00-00-00.txt";
        // Only the year varies in width: 999 stays three digits, while month 5 becomes 05.
        QTest::newRow("year without fixed width") << at(999, 5, 9, 1, 2, 3) << "999-05/09/01-02-03.txt";
        QTest::newRow("five-digit year") << at(10000, 10, 10, 10, 10, 10) << "10000-10/10/10-10-10.txt";
    }
    void path_naming() {
        QFETCH(LocalTimestamp, ts);
        QFETCH(QString, relative);
        QCOMPARE(record_file_path(QStringLiteral("/rec"), ts), QStringLiteral("/rec/") + relative);
    }

    void new_file_is_empty_and_open() {
        QTemporaryDir dir;
        // Declared after dir and so destroyed before it: the folder is removed last.
        const RecordFileOpen opened = open_record_file(dir.path(), at(2025, 3, 7, 9, 5, 2));
        QVERIFY2(opened.file, qPrintable(opened.error));
        QCOMPARE(opened.path, dir.filePath(QStringLiteral("2025-03/07/09-05-02.txt")));
        QVERIFY(opened.file->isOpen());
        QCOMPARE(QFileInfo(opened.path).size(), 0);
    }

    // REC three times in one second, or the clock set back: the earlier
    // recordings stay as they are and each new one gets a free name.
    void clashing_names_never_touch_earlier_files() {
        QTemporaryDir dir;
        const LocalTimestamp ts = at(2025, 3, 7, 9, 5, 2);
        RecordFileOpen first = open_record_file(dir.path(), ts);
        QVERIFY(first.file);
        QVERIFY(write_record_piece(*first.file, QStringLiteral("first\n")));
        first.file->close();

        RecordFileOpen second = open_record_file(dir.path(), ts);
        QVERIFY2(second.file, qPrintable(second.error));
        // Numbering starts at 2, since the plain name counts as the first.
        QCOMPARE(second.path, dir.filePath(QStringLiteral("2025-03/07/09-05-02-2.txt")));
        RecordFileOpen third = open_record_file(dir.path(), ts);
        QVERIFY2(third.file, qPrintable(third.error));
        QCOMPARE(third.path, dir.filePath(QStringLiteral("2025-03/07/09-05-02-3.txt")));

        QVERIFY(write_record_piece(*second.file, QStringLiteral("second\n")));
        QVERIFY(write_record_piece(*third.file, QStringLiteral("third\n")));
        // Read only after both later files were opened and written, so a truncated or shared file
        // would show here.
        QCOMPARE(contents(first.path), QByteArray("first\n"));
        QCOMPARE(contents(second.path), QByteArray("second\n"));
        QCOMPARE(contents(third.path), QByteArray("third\n"));
    }

    // Anything standing on the name takes it: a folder, or a link that points nowhere.
    void clash_with_folder_or_dangling_link() {
        QTemporaryDir dir;
        const LocalTimestamp ts = at(2025, 3, 7, 9, 5, 2);
        const QString folder = dir.filePath(QStringLiteral("2025-03/07"));
        // Also creates the day folder that the link below is placed in.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/09-05-02.txt")));
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("nowhere")), folder + QStringLiteral("/09-05-02-2.txt")));
        const RecordFileOpen opened = open_record_file(dir.path(), ts);
        QVERIFY2(opened.file, qPrintable(opened.error));
        QCOMPARE(opened.path, folder + QStringLiteral("/09-05-02-3.txt"));
        // Opening the link for writing would have created its target.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    }

    // A regular file where a folder must go stops the recording with a reason,
    // whichever of the two folder levels it blocks.
    void folder_that_cannot_be_made_data() {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("year-month") << "2025-03";
        QTest::newRow("day") << "2025-03/07";
    }
    void folder_that_cannot_be_made() {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        // For "2025-03/07" this makes 2025-03, so that only the second level is blocked; for
        // "2025-03" the parent is the temporary folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(blocker)).path()));
        QFile block(dir.filePath(blocker));
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.write("not a folder");
        block.close();

        const RecordFileOpen opened = open_record_file(dir.path(), at(2025, 3, 7, 9, 5, 2));
        QVERIFY(!opened.file);
        QVERIFY(!opened.error.isEmpty());
        // The message names the full day folder even when the blocker is the level above it.
        QVERIFY2(opened.error.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("2025-03/07")))),
                 qPrintable(opened.error));
        QCOMPARE(contents(dir.filePath(blocker)), QByteArray("not a folder"));
    }

    // Every piece is on disk as soon as it is written, UTF-8 without BOM,
    // LF as the native line ending and nothing else changed.
    void pieces_reach_the_disk_at_once() {
        QTemporaryDir dir;
        RecordFileOpen opened = open_record_file(dir.path(), at(2025, 3, 7, 9, 5, 2));
        QVERIFY(opened.file);
        QVERIFY(write_record_piece(*opened.file, QStringLiteral("한국어 😀\t")));
        // Read while the writer is still open and without a flush here, so bytes left in a buffer
        // would be missing. The 15 bytes are three for each Hangul syllable, four for the emoji,
        // and one each for space and tab.
        QCOMPARE(contents(opened.path),
                 QByteArray("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80\t"));
        QVERIFY(write_record_piece(*opened.file, QStringLiteral("4F 4B 0D 0A\n")));
#ifdef Q_OS_WIN
        const QByteArray line_end("\r\n");
#else
        const QByteArray line_end("\n");
#endif
        // The second piece follows the first directly, as no line break is added between pieces.
        // "0D 0A" is plain text here; only the final LF may change.
        QCOMPARE(contents(opened.path),
                 QByteArray("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80\t4F 4B 0D 0A") + line_end);
    }
};

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_record_file.moc"
